// Times the text preview on the GUI thread (offscreen), with a 1 ms timer on
// that thread measuring its longest stall; one figure per line
// ("name value unit"). Run a Release build without sanitizers.
//   apply_colours_256k       GUI time to lay the colours of a coloured 256 KiB text
//   keystroke_256k           a find keystroke on a coloured 256 KiB text, GUI time
//   open_8m.<text>           an 8 MiB clip opened: time until its text is painted
//                            (the first slice; the rest follows a slice a turn);
//                            lines, minified_json, then lines_again (the lines
//                            after the JSON: a later large text, not the first)
//   open_8m_whole.<text>     the same: time until the whole text is in the view
//   open_8m_stall.<text>     the same, until the whole text is in: the longest GUI stretch
//   act_8m                   scroll to the end, wrap toggle, a find keystroke with
//                            ~450,000 matches, Next, Previous: the longest GUI stretch
//   find_8m                  keystroke to match label, p95
//   fresh_pages_16m          the machine, not the view: the first write to each
//                            page of 16 MiB of new memory (the least of three).
//                            An 8 MiB text is 16 MiB in a document; where a turn
//                            has to copy it into new memory, this is its floor
#include "Views/Components/HighlightedTextView.h"
#include "Views/Components/PreviewTextView.h"
#include "Views/Components/TextPreview/TextPreviewLanguageDetector.h"
#include "Views/Components/TextPreview/TextPreviewSyntaxHighlighter.h"

#include "StallMeter.h"
#include "TextPreviewFigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

constexpr qsizetype k256K = 256 * 1024;
constexpr qsizetype k8M = 8 * 1024 * 1024;

// Pumps events until done() (or 60 s).
void pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Pumps for ms so that posted work and the timer run.
void pumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Notes the paint events a widget receives.
class PaintProbe final : public QObject {
public:
    explicit PaintProbe(QWidget* widget, std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) onPaint_();
        return false;
    }

private:
    std::function<void()> onPaint_;
};

ClipListItem itemWith(qint64 id, const QString& text) {
    ClipListItem item;
    item.id = item.contentId = id;
    item.displayTitle = text.left(40);
    item.textContent = text;
    item.isFullyHydrated = true;
    return item;
}

QString proseLines(qsizetype size) {
    const QString line =
        QStringLiteral("The quick brown fox jumps over the lazy dog; the river stayed calm near %1.\n");
    QString text;
    text.reserve(size + 100);
    for (int i = 0; text.size() < size; ++i) text += line.arg(i % 100000, 6, 10, QLatin1Char('0'));
    return text;
}

QString minifiedJson(qsizetype size) {
    QString text = QStringLiteral("[");
    text.reserve(size + 100);
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("{\"id\":%1,\"name\":\"item %1\",\"ok\":true},").arg(i);
    text += QStringLiteral("{}]");
    return text;
}

QString codeSample() {
    QString text;
    const QString line = QStringLiteral("function f%1(x) { const y = \"value %1\"; return x + %1; } // note %1\n");
    for (int i = 0; text.size() + line.size() + 30 < k256K; ++i) text += line.arg(i);  // within the colouring limit
    return text;
}

void applyColours() {
    const QString text = codeSample();
    const std::vector<TextColourRun> runs =
        TextPreviewSyntaxHighlighter::highlight(text, TextPreviewLanguage::javascript);
    HighlightedTextView view;
    view.resize(900, 700);
    view.show();
    view.setContent(text, TextPreviewSyntaxHighlighter::plain(text));
    pumpUntil([&] { return view.isContentShown(); });
    report("apply_colours_256k", millisecondsOf([&] { view.setContent(text, runs); }), "ms");
}

void keystroke() {
    PreviewTextView view(itemWith(1, codeSample()));
    view.resize(900, 700);
    view.show();
    pumpUntil([&] {
        return view.textView()->isContentShown() && !view.textView()->colourRuns().empty() &&
               view.textView()->colourRuns().size() > 1;
    });
    auto* field = view.findChild<QLineEdit*>(QStringLiteral("PreviewTextFindField"));
    std::vector<double> times;
    for (const QString& query : {QStringLiteral("r"), QStringLiteral("re"), QStringLiteral("ret"),
                                 QStringLiteral("retu"), QStringLiteral("retur"), QStringLiteral("return")})
        times.push_back(millisecondsOf([&] { field->setText(query); }));
    report("keystroke_256k", p95(times), "ms");
}

void freshPages() {
    constexpr std::size_t size = 16 << 20;
    double least = -1;
    for (int run = 0; run < 3; ++run) {
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        auto* bytes = static_cast<volatile char*>(memory);
        const double ms = millisecondsOf([&] {
            for (std::size_t i = 0; i < size; i += 4096) bytes[i] = 1;
        });
        munmap(memory, size);
        least = least < 0 ? ms : std::min(least, ms);
    }
    report("fresh_pages_16m", least, "ms");
}

void open8m(StallMeter& meter) {
    // The lines once more at the end: the first large text of a process is
    // laid in memory of its own, a later one may grow in the shared heap.
    const std::pair<const char*, QString> texts[] = {
        {"lines", proseLines(k8M)}, {"minified_json", minifiedJson(k8M)}, {"lines_again", proseLines(k8M)}};
    for (const auto& [name, text] : texts) {
        pumpFor(50);
        meter.start();
        QElapsedTimer clock;
        clock.start();
        PreviewTextView view(itemWith(1, text));
        view.resize(900, 700);
        // The first paint of the view's text area once the document holds text.
        // Timed when the event-loop turn that painted it returns.
        bool paintedText = false;
        double painted = -1;
        PaintProbe probe(view.textView()->viewport(),
                         [&] { paintedText = paintedText || !view.textView()->document()->isEmpty(); });
        view.show();
        pumpUntil([&] {
            if (paintedText && painted < 0) painted = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            return view.textView()->isContentShown() && painted >= 0;
        });
        const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        pumpFor(20);
        const double stall = meter.stop();
        report(qPrintable(QStringLiteral("open_8m.%1").arg(QString::fromUtf8(name))), painted, "ms");
        report(qPrintable(QStringLiteral("open_8m_whole.%1").arg(QString::fromUtf8(name))), shown, "ms");
        report(qPrintable(QStringLiteral("open_8m_stall.%1").arg(QString::fromUtf8(name))), stall, "ms");
    }
}

void act8m(StallMeter& meter) {
    PreviewTextView view(itemWith(1, proseLines(k8M)));
    view.resize(900, 700);
    view.show();
    pumpUntil([&] { return view.textView()->isContentShown(); });
    pumpFor(200);
    auto* field = view.findChild<QLineEdit*>(QStringLiteral("PreviewTextFindField"));
    auto* label = view.findChild<QLabel*>(QStringLiteral("PreviewTextSearchIndexLabel"));
    auto* next = view.findChild<QToolButton*>(QStringLiteral("PreviewTextSearchNextButton"));
    auto* previous = view.findChild<QToolButton*>(QStringLiteral("PreviewTextSearchPrevButton"));
    auto* wrap = view.findChild<QToolButton*>(QStringLiteral("PreviewTextWrapToggle"));

    meter.start();
    view.textView()->verticalScrollBar()->setValue(view.textView()->verticalScrollBar()->maximum());
    pumpFor(50);
    wrap->click();
    pumpFor(100);
    wrap->click();
    pumpFor(100);
    field->setText(QStringLiteral("o"));  // about 7 a line: ~700,000 matches
    pumpUntil([&] { return label->text() != QStringLiteral("\u2014"); });
    pumpFor(50);
    next->click();
    pumpFor(50);
    previous->click();
    pumpFor(50);
    report("act_8m", meter.stop(), "ms");
    report("act_8m.matches", static_cast<double>(view.searchRanges().size()), "count");

    std::vector<double> times;
    const QString queries[] = {QStringLiteral("th"), QStringLiteral("the"), QStringLiteral("t"),  QStringLiteral("q"),
                               QStringLiteral("qu"), QStringLiteral("f"),   QStringLiteral("fo"), QStringLiteral("r"),
                               QStringLiteral("ri"), QStringLiteral("d")};
    for (const QString& query : queries) {
        // Each result lands as a new list ("q" and "qu" have the same count,
        // so the label alone may not change). Compared by identity: comparing
        // ~700,000 matches at every poll loaded the GUI thread being measured.
        const std::vector<TextRange>* before = &view.searchRanges();
        QElapsedTimer clock;
        clock.start();
        field->setText(query);
        pumpUntil([&] { return &view.searchRanges() != before; });
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        pumpFor(20);
    }
    report("find_8m", p95(times), "ms");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    StallMeter meter;
    // --only <phase>: colours, keystroke, open or act.
    const QString only = argc > 2 && qstrcmp(argv[1], "--only") == 0 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only.isEmpty() || only == u"colours") applyColours();
    if (only.isEmpty() || only == u"keystroke") keystroke();
    if (only.isEmpty() || only == u"open") {
        freshPages();
        open8m(meter);
    }
    if (only.isEmpty() || only == u"act") act8m(meter);
    return 0;
}
