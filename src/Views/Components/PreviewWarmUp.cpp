/*
 * Runs a fixed list of warm-up steps, one per turn of the event loop, and then the caller's
 * callback. The steps measure text in the preview's fonts, draw the card's symbols, and build and
 * render sample views off screen. The progress lives in one shared record, which the pending timer
 * keeps alive between turns.
 */
#include "Views/Components/PreviewWarmUp.h"

#include "Views/Components/PreviewActivityLogView.h"
#include "Views/Components/PreviewMetaView.h"
#include "Views/Components/PreviewTextView.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLayout>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace kavra {
namespace {

// Builds views under a themed root that is never shown, lays them out and
// draws them into an image: polish, layout, text shaping and glyph caches are
// what the first real preview would otherwise pay for.
void buildAndDraw(const Theme& theme, const std::function<void(QWidget& root)>& build) {
    // The root lives on the stack, so every view parented to it is deleted on return. Its layout
    // is installed before build() runs, because the builders add their views through
    // root.layout().
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    build(root);
    applyTheme(&root, theme);
    root.resize(480, 560);
    root.ensurePolished();
    // The root is never shown, so the layout is activated by hand to give the views their geometry
    // before the render.
    column->activate();
    QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
    root.render(&image);
}

ClipListItem textClip(const QString& text) {
    ClipListItem item;
    item.displayTitle = text;
    item.textContent = text;
    return item;
}

// Measuring a sample makes Qt load each font and shape its text; the widths themselves are not
// used.
void warmFonts() {
    const QString sample = QStringLiteral("Preview Details Activity Copied Pasted 0123456789 %");
    std::vector<QFont> fonts{QFontDatabase::systemFont(QFontDatabase::FixedFont),
                             textFont(TextStyle::headline, QFont::DemiBold)};
    for (const TextStyle style : {TextStyle::headline, TextStyle::body, TextStyle::callout, TextStyle::caption})
        fonts.push_back(textFont(style));
    for (const QFont& font : fonts) QFontMetrics(font).horizontalAdvance(sample);
}

// The card's own symbols; the views built below draw theirs.
void warmCardSymbols(const Theme& theme) {
    symbolIcon(QStringLiteral("doc.on.doc.circle.fill"), theme.accent, 22);
    symbolIcon(QStringLiteral("clock.arrow.circlepath"), theme.textSecondary, 22);
    symbolPixmap(QStringLiteral("lock.fill"), theme.textSecondary, 22, qApp->devicePixelRatio());
}

void warmHeaderAndActivity(const Theme& theme) {
    buildAndDraw(theme, [](QWidget& root) {
        root.layout()->addWidget(new PreviewMetaView(textClip(QStringLiteral("Preview")), {}, nullptr, &root));
        auto* tabs = new QTabBar(&root);
        tabs->addTab(QStringLiteral("Preview"));
        tabs->addTab(QStringLiteral("Details"));
        root.layout()->addWidget(tabs);
        auto* activity = new PreviewActivityLogView({}, &root);
        ClipActivityLogItem copied;
        copied.id = 1;
        ClipActivityLogItem pasted;
        pasted.id = 2;
        pasted.type = ClipEventType::paste;
        activity->setState({copied, pasted}, false);
        root.layout()->addWidget(activity);
    });
}

void warmTextPreview(const Theme& theme) {
    buildAndDraw(theme, [](QWidget& root) {
        // Nothing runs behind it: the view goes with this turn.
        PreviewTextViewOptions options;
        // An empty executor would mean a pool thread, so this one takes each job and drops it; the
        // view then draws its text plain.
        options.executor = [](std::function<void()>) {};
        root.layout()->addWidget(new PreviewTextView(textClip(QStringLiteral("{\n  \"preview\": [1, 2, 3]\n}\n")),
                                                     &root, std::move(options)));
    });
}

// The state of one warm-up: `next` is the index of the step to run. `steps` must not be empty,
// since runNextStep() reads an entry before it checks the size.
struct WarmUp {
    Theme theme;
    std::vector<std::function<void(const Theme&)>> steps;
    std::size_t next = 0;
    std::function<void()> done;
};

// Advances `next` as it starts a step, then queues the following one. With four steps, `next` is 4
// after the last, and `done` runs in that same turn.
void runNextStep(const std::shared_ptr<WarmUp>& run) {
    run->steps[run->next++](run->theme);
    if (run->next < run->steps.size()) {
        QTimer::singleShot(0, qApp, [run] { runNextStep(run); });
    } else if (run->done) {
        run->done();
    }
}

}  // namespace

void warmUpPreview(const Theme& theme, std::function<void()> done) {
    // The theme is copied because the steps run after this function has returned, when the
    // caller's reference may be gone.
    auto run = std::make_shared<WarmUp>(WarmUp{
        .theme = theme,
        .steps = {[](const Theme&) { warmFonts(); }, warmCardSymbols, warmHeaderAndActivity, warmTextPreview},
        .done = std::move(done),
    });
    QTimer::singleShot(0, qApp, [run] { runNextStep(run); });
}

}  // namespace kavra
