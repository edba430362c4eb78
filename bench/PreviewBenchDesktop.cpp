// The preview's windows on the desktop harness's X server: the clipboard
// inspector from its menu action to the sheet painted, over contents other
// clients offer (the desktop tests' clipboard owner, xclip for a PNG), and
// the floating preview window from present() to painted.
#include "BenchModel.h"
#include "DesktopTestSupport.h"
#include "PreviewBenchPhases.h"
#include "StallMeter.h"

#include "Application/PreviewCoordinator.h"
#include "ViewModels/AppModelDependencies.h"
#include "Views/Components/ClipboardContentView.h"
#include "Views/ContentView.h"
#include "Views/MainWindow.h"

#include <QAction>
#include <QImage>
#include <QThreadPool>
#include <QWindow>

#include <algorithm>
#include <random>

namespace kavra::bench {

namespace {

// One clipboard content for the inspector to open, with the name that ends its figures. Where the
// targets are empty the phase takes the xclip branch, so a new case with an owner needs at least
// one target.
struct ClipboardCase {
    const char* name;
    QStringList ownerTargets;  // the clipboard owner's offer; empty: xclip offers `png`
    bool large = false;
};

}  // namespace

// Runs in plain mode whatever mode the options name. Each case offers one content, then opens and
// closes the inspector on it as often as the options ask, so the opens of a case all read the same
// offer.
void runInspectorPhase(const PreviewBenchOptions& options, const QString& scratch) {
    HistoryOptions history = options.history;
    history.mode = SecurityMode::plain;
    PreviewBenchModel host(history, scratch, benchDesktop().pasteboard);
    // The read ends when the snapshot reaches the model; connected before the
    // window, so it runs before the window builds the sheet.
    StallMeter* reading = nullptr;
    double readStall = 0;
    // The pointer is cleared at the first change, so a later one, such as the reset that closes
    // the sheet, can't reach a meter that has gone out of scope with its iteration.
    QObject::connect(&host.model(), &AppModel::clipboardContentSnapshotChanged, [&] {
        if (reading && host.model().clipboardContentSnapshot()) readStall = std::max(readStall, reading->stop());
        reading = nullptr;
    });
    MainWindow window(host.model());
    window.resize(1100, 760);
    window.show();
    // Creating and mapping the window takes a round trip to the X server, which must be over
    // before the first open is timed.
    waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, "the main window shows");
    auto* action = window.findChild<QAction*>(QStringLiteral("ViewClipboardContentButton"));
    check(action != nullptr, "the Debug menu has its inspector item");

    const QString kib = QString::number(1024);
    const std::vector<ClipboardCase> cases{
        {"text_1k",
         {QStringLiteral("text/plain;charset=utf-8=fill:") + kib, QStringLiteral("UTF8_STRING=fill:") + kib}},
        {"html_1k", {QStringLiteral("text/html=fill:") + kib, QStringLiteral("UTF8_STRING=fill:") + kib}},
        {"text_8m", {QStringLiteral("UTF8_STRING=fill:%1").arg(8 << 20)}, true},
        {"html_10m", {QStringLiteral("text/html=fill:%1").arg(10 << 20)}, true},
        {"png_20m", {}, true},
    };
    // Made before the baseline is read, so these 20 MiB of the bench's own don't count as the
    // inspector's memory.
    const QByteArray png = pngOfSize(qint64(20) << 20);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    const double baseline = statusMiB("VmRSS");
    double peak = 0;
    for (const ClipboardCase& clipboard : cases) {
        // Lives as long as the case: an X client that owns the clipboard has to answer each
        // request for its content itself. For the PNG it stays unstarted, since xclip is the owner
        // there.
        test::ChildProcess owner;
        if (clipboard.ownerTargets.isEmpty())
            check(test::xclipCopy(png, QStringLiteral("image/png")), "xclip offers the PNG");
        else
            check((owner = test::startClipboardOwner(clipboard.ownerTargets)).isRunning(), "the owner offers");
        settleDeletions();
        const double caseBaseline = statusMiB("VmRSS");
        std::vector<double> opens;
        double stall = 0;
        // The slot only ever raises this maximum, so without the reset a case would inherit the
        // stall of the one before it.
        readStall = 0;
        for (int i = 0; i < options.inspections; ++i) {
            // Restarts the high-water mark, so the VmHWM read below belongs to this open. The peak
            // reported at the end is the largest over all cases, against the baseline from before
            // the first.
            resetPeakRss();
            StallMeter meter;
            meter.start();
            StallMeter readMeter;
            readMeter.start();
            reading = &readMeter;
            // Matches a paint of the sheet or of a widget inside it, and is in place before the
            // action so that the first paint can't be missed.
            PaintProbe probe([](QWidget* widget) { return qobject_cast<ClipboardContentView*>(widget->window()); });
            const auto start = Clock::now();
            action->trigger();
            waitFor([&] { return probe.painted(); }, "the inspector is painted");
            opens.push_back(msSince(start));
            stall = std::max(stall, meter.stop());
            // Also guards the slot: a pointer still set here would outlive the read meter it
            // points to.
            check(reading == nullptr, "the snapshot arrived before the sheet was painted");
            peak = std::max(peak, statusMiB("VmHWM") - baseline);
            // The sheet is closed through the model, by taking its snapshot away. It has to be
            // gone before the next round, or the next open would not start from a closed
            // inspector.
            host.model().setClipboardContentSnapshot(std::nullopt);
            waitFor([&] { return window.contentView()->inspectorSheet() == nullptr; }, "the inspector closes");
            settleDeletions();
        }
        const QString name = QLatin1String(clipboard.name);
        figure(QStringLiteral("inspector_open_ms_p95.") + name, percentile(opens, 0.95), "ms");
        // While the clipboard is read, then to the sheet painted.
        figure(QStringLiteral("gui_stall_max.inspector_read.") + name, readStall, "ms");
        figure(QStringLiteral("gui_stall_max.inspector_open.") + name, stall, "ms");
        QThreadPool::globalInstance()->waitForDone();
        // Over the resident size once the content was offered: the offering is the bench's.
        figure(QStringLiteral("inspector_rss_after_close_over_baseline_mib.") + name, statusMiB("VmRSS") - caseBaseline,
               "MiB");
    }
    QThreadPool::globalInstance()->waitForDone();
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    figure("inspector_rss_peak_over_baseline_mib", peak, "MiB");
    rssOverBaselineFigures(QStringLiteral("inspector_rss_after_close_over_baseline_mib"), baseline);
}

// Presents one clip more than the options ask: with 20 opens the loop runs 21 times, the first
// being the cold figure and the other 20 going into the percentiles.
void runPresentPhase(const PreviewBenchOptions& options, const QString& scratch) {
    HistoryOptions history = options.history;
    history.mode = SecurityMode::plain;
    PreviewBenchModel host(history, scratch);
    PreviewCoordinator& coordinator =
        PreviewCoordinator::makeShared(benchDesktop().workspace, PreviewActivation::returnToPrevious);
    std::mt19937_64 random(history.seed);
    std::vector<double> presents;
    for (int i = 0; i <= options.opens; ++i) {
        const ClipListItem item = host.randomClip(random);
        // The window is asked for at each paint instead of being kept, as there may be none until
        // the first present. Without the null test, a missing window could not be told from a
        // match.
        PaintProbe probe(
            [&](QWidget* widget) { return coordinator.window() && widget->window() == coordinator.window(); });
        const auto start = Clock::now();
        coordinator.present(item, host.model(), PreviewPresentationOrigin::sidebar);
        waitFor([&] { return probe.painted(); }, "the preview window is painted");
        presents.push_back(msSince(start));
        coordinator.dismiss();
        // The next present must start from a hidden window, otherwise it would time a change of
        // content and not an opening.
        waitFor([&] { return !coordinator.isVisible(); }, "the preview window closes");
        settleDeletions();
    }
    figure("present_painted_ms_cold", presents.front(), "ms");
    // The cold present is taken out so that it can't pull up the percentiles of the warm ones.
    presents.erase(presents.begin());
    figure("present_painted_ms_p50", percentile(presents, 0.5), "ms");
    figure("present_painted_ms_p95", percentile(presents, 0.95), "ms");
}

}  // namespace kavra::bench
