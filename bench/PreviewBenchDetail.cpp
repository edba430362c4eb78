// The preview detail view over a seeded history, offscreen: opening it on
// random clips until their activity is listed (plain and encrypted), the
// Details tab of a clip with large stored representations (encrypted), and
// rows of that tab expanded over 1 MiB and 64 MiB representations.
#include "BenchModel.h"
#include "PreviewBenchPhases.h"
#include "StallMeter.h"

#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/PayloadBuffer.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModelDependencies.h"
#include "Views/Components/InstalledAppIcons.h"
#include "Views/Components/PreviewDetailView.h"
#include "Views/Components/PreviewRichTypesView.h"
#include "Views/Components/PreviewWarmUp.h"
#include "Views/Components/RichTypeEntryRow.h"
#include "Views/Theming.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <random>

#include <malloc.h>

namespace kavra::bench {

namespace {

// These names end the figures' names and also name the history folders, so changing one would
// leave a kept history unfound under the new name.
QString modeName(SecurityMode mode) {
    return mode == SecurityMode::encrypted ? QStringLiteral("encrypted") : QStringLiteral("plain");
}

}  // namespace

// Gives up after two minutes and then fails with `what`, so a condition that is never met ends the
// bench instead of hanging it.
void waitFor(const std::function<bool()>& done, const char* what) {
    check(spinUntil(done, std::chrono::seconds(120)), what);
}

// Builds a square of random RGB pixels. Noise doesn't compress, so the file comes out close to the
// size asked for: 20 MiB is 20,971,520 bytes, a third of that has the root 2643, and 2643 x 2643 x
// 3 gives 20,956,347 bytes of pixels. The fixed seed yields the same picture in each run, and very
// small sizes end at 16 pixels a side.
QByteArray pngOfSize(qint64 bytes) {
    const int side = std::max(16, int(std::sqrt(double(bytes) / 3.0)));
    QImage image(side, side, QImage::Format_RGB888);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y) {
        // Rows are padded to a multiple of four bytes, so each is reached through scanLine: at 591
        // pixels, 1773 of the 1776 bytes are filled.
        uchar* line = image.scanLine(y);
        for (int x = 0; x < side * 3; ++x) line[x] = uchar(random());
    }
    // Room for all of it at once (stored blocks barely grow it): a buffer
    // doubling its way up would leave its steps in this thread's heap, where
    // they would count in the app's resident size after closing.
    QByteArray data = reservePayloadBuffer(bytes + bytes / 8 + (64 << 10));
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return data;
}

namespace {

// Makes an entry whose bytes are already in memory, so expanding it needs no stored clip. A kind
// that matches none of the three names gets the PNG.
RichTypeEntry planted(const QString& kind, qint64 bytes) {
    if (kind == QLatin1String("text")) {
        QByteArray data(bytes, 'a');
        // Breaks at offsets 80, 161, 242 and so on, which gives lines of 80 characters instead of
        // a single one of many megabytes.
        for (qint64 i = 80; i < bytes; i += 81) data[i] = '\n';
        return {.itemIndex = 0, .typeId = QStringLiteral("public.html"), .data = data, .dataSize = bytes};
    }
    if (kind == QLatin1String("binary_text"))
        return {.itemIndex = 0,
                .typeId = QStringLiteral("com.example.custom"),
                .data = QByteArray(bytes, 'b'),
                .dataSize = bytes};
    // The byte 0x80 can't begin a UTF-8 character, so under the same type as the entry above this
    // content is not valid text.
    if (kind == QLatin1String("dump"))
        return {.itemIndex = 0,
                .typeId = QStringLiteral("com.example.custom"),
                .data = QByteArray(bytes, '\x80'),
                .dataSize = bytes};
    const QByteArray data = pngOfSize(bytes);
    // The size is the encoded file's own, as the PNG only comes near the bytes asked for.
    return {.itemIndex = 0, .typeId = QStringLiteral("public.png"), .data = data, .dataSize = data.size()};
}

// Opens the preview of `item` as the main window's sheet does, until its
// activity is listed; the time taken (ms).
double openPreview(AppModel& model, const ClipListItem& item, std::unique_ptr<PreviewDetailView>& view) {
    const auto start = Clock::now();
    // The clock already runs, so construction, theming and showing all count. The view goes to the
    // caller, who closes it outside the time returned here.
    view = std::make_unique<PreviewDetailView>(model, item, PreviewPresentationOrigin::main, false, [] {});
    applyTheme(view.get(), Theme::light());
    view->show();
    waitFor([&] { return !view->isLoadingActivity(); }, "the activity is listed");
    return msSince(start);
}

}  // namespace

// Needs the QApplication to exist, and runs before the phases so that none of them pays for first
// use. The icon provider goes in first, so it is there when the preview warms up.
void warmUpAfterStartUp() {
    // The entry hands the desktop's application icons to the rows and the header.
    installAppIconProvider(std::make_shared<DesktopEntryAppIconProvider>());
    bool warmed = false;
    warmUpPreview(Theme::light(), [&] { warmed = true; });
    waitFor([&] { return warmed; }, "the preview is warmed up");
}

// Lets pending events run for 20 ms, the condition never being true, and then delivers the
// deferred deletions itself. Qt's processEvents() leaves deleteLater() requests from its own loop
// level waiting, so closed views could otherwise stay in memory and count in the next figure.
void settleDeletions() {
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Prints the growth twice, before and after free heap is handed back to the system. With a
// baseline of 100 MiB, 140 before and 110 after give 40 and 10: 30 MiB were freed memory the
// allocator still held. The trim has to come between the two reads.
void rssOverBaselineFigures(const QString& name, double baseline) {
    figure(name, statusMiB("VmRSS") - baseline, "MiB");
    malloc_trim(0);
    figure(name + QStringLiteral("_trimmed"), statusMiB("VmRSS") - baseline, "MiB");
}

// Sets up in a fixed order: the support folder, the seeded store in it, the preferences, then the
// model that reads them all. The folder override is shared by the whole process, so only one of
// these objects may live at a time.
PreviewBenchModel::PreviewBenchModel(HistoryOptions options, const QString& scratch,
                                     std::shared_ptr<Pasteboard> pasteboard)
    : options_(std::move(options)) {
    const QString mode = modeName(options_.mode);
    // Each mode's history in a folder of its own, where the model looks for it.
    AppModel::setAppSupportOverride(options_.dir.isEmpty() ? scratch + QStringLiteral("/support-") + mode
                                                           : options_.dir + u'/' + mode);
    // Replaces the option by the folder the model itself works out from the override, so seeding
    // and model can't disagree on the place.
    options_.dir = AppModel::baseDirectory(options_.mode);
    const auto start = Clock::now();
    history_ = std::make_unique<SeededHistory>(options_);
    history_->openStore();  // seeds it (or finds it kept) before the model looks
    // The history keeps its preferences in its folder; the model's choices go there.
    SecurityModeManager::set(options_.mode);
    UserDefaults::standard().setBool(AppModel::onboardingCompletedKey, true);
    AppModelDependencies dependencies = seededHistoryDependencies(*history_, std::make_shared<SidebarHotkeyManager>());
    // Nothing is captured: the figures are the preview's alone.
    dependencies.clipboardMonitorFactory = [](ClipboardMonitor::Handler) { return nullptr; };
    AppModelOptions modelOptions;
    modelOptions.dependencies = std::move(dependencies);
    modelOptions.arguments = QStringList{QStringLiteral("kavra")};
    if (pasteboard) modelOptions.pasteboard = std::move(pasteboard);
    model_ = std::make_unique<AppModel>(std::move(modelOptions));
    check(model_->store() != nullptr, "the storage opened");
    // The seeded history's vault is already unlocked.
    if (options_.mode == SecurityMode::encrypted) model_->setUnlocked(true);
    check(model_->isUnlocked(), "the model is unlocked");
    figure(QStringLiteral("history_ready_ms.") + mode, msSince(start), "ms");
}

// The model goes first, because its dependencies were built from the history. Tasks it left in the
// pool are then waited for, and only after that may the history go. The override is lifted last,
// so nothing falls back to the normal folder while still at work.
PreviewBenchModel::~PreviewBenchModel() {
    model_.reset();
    QThreadPool::globalInstance()->waitForDone();
    history_.reset();
    AppModel::setAppSupportOverride(std::nullopt);
}

// Takes event ids from 1 up to the number of clips: with 100,000 clips, the random value 250,007
// leaves 50,007 and picks event 50,008. The count must not be zero. The same seed and count give
// the same sequence of ids, which keeps modes and runs comparable.
ClipListItem PreviewBenchModel::randomClip(std::mt19937_64& random) {
    const qint64 eventId = qint64(random() % quint64(options_.clips)) + 1;
    std::optional<ClipListItem> item;
    // Kept apart from the item, since an empty result is an answer too: it then fails the check
    // below at once instead of running into the time limit.
    bool answered = false;
    model_->fetchEventDetails({.eventId = eventId}, [&](std::optional<ClipListItem> loaded) {
        item = std::move(loaded);
        answered = true;
    });
    waitFor([&] { return answered; }, "the clip loads");
    check(item.has_value(), "the clip is in the history");
    return *item;
}

// Writes the clip straight to the store on this thread, then reads it back through the model, so
// the caller gets the same kind of item as from randomClip.
ClipListItem PreviewBenchModel::record(const RecordCopyRequest& request) {
    const AllowStoreCallOnThisThread bench;
    const RecordCopyResult result = model_->store()->recordCopy(request);
    // A large write leaves the background checkpoint copying it out of the
    // log for a good while; set-up work, so it ends before anything is timed.
    model_->store()->checkpointDurably();
    std::optional<ClipListItem> item;
    bool answered = false;
    model_->fetchEventDetails({.eventId = result.eventId}, [&](std::optional<ClipListItem> loaded) {
        item = std::move(loaded);
        answered = true;
    });
    waitFor([&] { return answered; }, "the recorded clip loads");
    check(item.has_value(), "the recorded clip is read back");
    return *item;
}

// Builds a fresh host for each mode and restarts the generator from the same seed, so both modes
// open the same event ids. Returns the longest stall over the modes, which the caller merges with
// those of other phases.
double runOpenPhase(const PreviewBenchOptions& options, const QString& scratch) {
    double stall = 0;
    for (const SecurityMode mode : options.modes) {
        HistoryOptions history = options.history;
        history.mode = mode;
        PreviewBenchModel host(history, scratch);
        std::mt19937_64 random(history.seed);
        double longest = 0;
        std::vector<double> opens;
        for (int i = 0; i < options.opens; ++i) {
            // Fetched before the meter starts, so loading the item counts neither as a stall nor
            // in the opening time.
            const ClipListItem item = host.randomClip(random);
            StallMeter stalls;
            stalls.start();
            std::unique_ptr<PreviewDetailView> view;
            opens.push_back(openPreview(host.model(), item, view));
            // Closing is left out of the opening time but stays under the meter, as tearing the
            // view down can hold up the GUI thread too.
            view.reset();
            settleDeletions();
            longest = std::max(longest, stalls.stop());
        }
        const QString name = modeName(mode);
        figure(QStringLiteral("preview_open_ms_p50.") + name, percentile(opens, 0.5), "ms");
        figure(QStringLiteral("preview_open_ms_p95.") + name, percentile(opens, 0.95), "ms");
        figure(QStringLiteral("gui_stall_max.open.") + name, longest, "ms");
        stall = std::max(stall, longest);
    }
    return stall;
}

// Records a single clip and opens it five times, always encrypted whatever modes were chosen. The
// time runs from choosing the tab until its list is shown; opening the preview beforehand is not
// part of it.
double runDetailsPhase(const PreviewBenchOptions& options, const QString& scratch) {
    HistoryOptions history = options.history;
    history.mode = SecurityMode::encrypted;
    PreviewBenchModel host(history, scratch);
    const QByteArray rtf = "{\\rtf1\\ansi " + QByteArray(10 * 1024 * 1024, 'r') + "}";
    const QByteArray html = "<html><body>" + QByteArray(10 * 1024 * 1024, 'h') + "</body></html>";
    const ClipListItem item =
        host.record({.kind = ClipKind::textOnly,
                     .text = QStringLiteral("A letter with large rich representations"),
                     .createdAt = 1'800'000'000'000,
                     .richTypes = QList<RichTypeInput>{{.typeId = QStringLiteral("public.rtf"), .data = rtf},
                                                       {.typeId = QStringLiteral("public.html"), .data = html},
                                                       {.typeId = QStringLiteral("com.example.custom"),
                                                        .data = QByteArray(2 * 1024 * 1024, '\x01')}}});
    double longest = 0;
    std::vector<double> loads;
    for (int i = 0; i < 5; ++i) {
        StallMeter stalls;
        stalls.start();
        std::unique_ptr<PreviewDetailView> view;
        // The time returned is dropped on purpose of the measure: only an open view with its
        // activity listed is needed here, so that work doesn't overlap the tab's loading.
        openPreview(host.model(), item, view);
        const auto start = Clock::now();
        view->setSelectedTab(PreviewTab::details);
        waitFor(
            [&] {
                // The tab's view may not be there yet, so the pointer is tested before its state
                // is read.
                return view->richTypes() &&
                       view->richTypes()->displayState() == PreviewRichTypesView::DisplayState::list;
            },
            "the representations are listed");
        // Gives the finished list a turn of the event loop for its pending layout and paint, still
        // within the time.
        QCoreApplication::processEvents();
        loads.push_back(msSince(start));
        check(view->richTypes()->entries().size() == 3, "the three representations are listed");
        view.reset();
        settleDeletions();
        longest = std::max(longest, stalls.stop());
    }
    figure("details_load_ms_p50.encrypted", percentile(loads, 0.5), "ms");
    figure("details_load_ms_max.encrypted", *std::max_element(loads.begin(), loads.end()), "ms");
    figure("gui_stall_max.details.encrypted", longest, "ms");
    return longest;
}

// Expands one row for each of the four kinds at 1 MiB and again at 64 MiB, without any history.
// Peak memory is printed for the larger size only, while the stall returned covers all eight rows.
double runExpandPhase(const PreviewBenchOptions&) {
    double longest = 0;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    const double baseline = statusMiB("VmRSS");
    for (qint64 size : {qint64(1) << 20, qint64(64) << 20}) {
        for (const QString& kind :
             {QStringLiteral("text"), QStringLiteral("binary_text"), QStringLiteral("dump"), QStringLiteral("image")}) {
            // The planted content is the bench's work, made before the GUI timer counts.
            const double before = statusMiB("VmRSS");
            // Peak memory is reset after this line, so the scratch work of making the content
            // doesn't set the mark, though the content itself still counts against the size read
            // before it.
            RichTypeEntry entry = planted(kind, size);
            resetPeakRss();
            StallMeter stalls;
            stalls.start();
            {
                // The row takes over the content, so no second copy stays with the bench. The
                // inner block destroys both before the deletions are settled and the meter stops,
                // which puts closing under the stall measurement.
                RichTypeEntryRow row(std::move(entry), 0);
                applyTheme(&row, Theme::light());
                row.resize(640, 40);
                row.show();
                // Shows the collapsed row first, so its own first layout and paint stay out of the
                // expansion time.
                QCoreApplication::processEvents();
                const auto start = Clock::now();
                row.setExpanded(true);
                waitFor([&] { return row.preview().has_value(); }, "the preview is shown");
                QCoreApplication::processEvents();
                figure(QStringLiteral("rich_expand_ms.%1.%2MiB").arg(kind).arg(size >> 20), msSince(start), "ms");
            }
            settleDeletions();
            longest = std::max(longest, stalls.stop());
            // Over the resident size before the content was made: the content itself counts.
            if (size > (qint64(1) << 20))
                figure(QStringLiteral("rss_peak_over_baseline_mib.%1").arg(kind), statusMiB("VmHWM") - before, "MiB");
        }
    }
    QThreadPool::globalInstance()->waitForDone();
    settleDeletions();
    // The baseline dates from before the first content was planted, so this is what remains once
    // all rows are closed.
    rssOverBaselineFigures(QStringLiteral("rss_after_close_over_baseline_mib"), baseline);
    figure("gui_stall_max.expand", longest, "ms");
    return longest;
}

}  // namespace kavra::bench
