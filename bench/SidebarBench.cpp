// The sidebar's show over a seeded synthetic history, hosted as the entry
// hosts it on a private X desktop: the time from the hot-key press (sent
// through XTest) until the panel is mapped and the first page of recent rows
// is published. The cold first show is reported apart. With --paste: the
// time from Enter (sent through XTest) on the first row until its text
// arrives in a target window of another process, which stamps it. Prints
// "name value unit" lines.
#include "BenchHistoryFolder.h"
#include "BenchModel.h"
#include "DesktopTestSupport.h"
#include "XServerHarness.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/LinuxDesktopServices.h"
#include "Platform/Linux/X11/X11Workspace.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Services/System/LoginItemManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppModelDependencies.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"
#include "Views/Components/InstalledAppIcons.h"
#include "Views/SidebarSetup.h"

#include <QApplication>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

// Measures the sidebar from real key events to visible results inside a private X server, which
// main starts before Qt connects and stops after Qt is gone. run points preferences and storage at
// the bench's folders, seeds the history and only then builds the model on it. It then times
// either repeated shows or, through runPastes, repeated pastes into another process. HotKeySender
// types over an X connection of its own, and the loops wait on the sidebar's state before they
// take a sample. A failed check ends the run through the exception handler in main.
struct Options {
    HistoryOptions history;
    // Counts the warm shows; run makes one more in front for the cold figure, so 100 means 101
    // presses.
    int shows = 100;
    bool paste = false;
    int pastes = 50;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_sidebar_bench [--clips N] [--mode plain|encrypted] [--db-dir ROOT] [--seed S]\n"
                 "                           [--shows K] [--keep] [--paste [--pastes K]]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    options.history.clips = 100000;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (parseHistoryOption(args, i, options.history, usage)) continue;
        // Stays false unless a branch below takes the argument, so an unknown name, a missing
        // value, a non-number and a count of zero or less all end in usage.
        bool ok = false;
        if (args[i] == QLatin1String("--shows") && i + 1 < args.size()) {
            options.shows = args[++i].toInt(&ok);
            ok = ok && options.shows > 0;
        } else if (args[i] == QLatin1String("--paste")) {
            options.paste = ok = true;
        } else if (args[i] == QLatin1String("--pastes") && i + 1 < args.size()) {
            options.pastes = args[++i].toInt(&ok);
            ok = ok && options.pastes > 0;
        }
        if (!ok) usage();
    }
    return options;
}

// Ctrl+Alt+V through XTest, as a user's keyboard would send it.
class HotKeySender {
public:
    // A null display name selects the one in DISPLAY. xcb_connect returns a connection object even
    // when it fails, so the error has to be asked for separately.
    HotKeySender() : c_(xcb_connect(nullptr, nullptr)) {
        check(!xcb_connection_has_error(c_), "the bench reaches the X display");
        control_ = keycode(0xffe3);
        alt_ = keycode(0xffe9);
        // Latin-1 keysyms equal their character codes, so the letter can be passed as it is.
        v_ = keycode('v');
        return_ = keycode(0xff0d);
        // keycode returns 0 for a key it cannot find, which is no valid keycode because X keycodes
        // start at 8.
        check(control_ && alt_ && v_ && return_, "the keymap has Control, Alt, V and Return");
    }
    ~HotKeySender() { xcb_disconnect(c_); }

    void press() {
        // The modifiers go down before V and come up after it, so V arrives with both held.
        for (const std::uint8_t code : {control_, alt_, v_}) fake(XCB_KEY_PRESS, code);
        for (const std::uint8_t code : {v_, alt_, control_}) fake(XCB_KEY_RELEASE, code);
        // XCB buffers requests; without the flush the key events could stay in this process while
        // the caller waits for the panel.
        xcb_flush(c_);
    }
    void pressReturn() {
        fake(XCB_KEY_PRESS, return_);
        fake(XCB_KEY_RELEASE, return_);
        xcb_flush(c_);
    }

private:
    void fake(std::uint8_t type, std::uint8_t code) {
        // The time is a delay for XTest, and XCB_CURRENT_TIME is 0, so the event is sent at once.
        // The window and coordinates have no effect on key events.
        xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
    // Fetches the server's keymap and returns the first keycode whose unshifted keysym matches, or
    // 0 when the request fails or nothing matches.
    std::uint8_t keycode(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        // Both ends of the range are valid keycodes, hence the 1: 8 to 255 gives 248.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        XcbFreeReply reply(
            xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr));
        if (!reply) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        // The table has keysyms_per_keycode entries for each key, the unshifted one first. With 7
        // per key and a lowest keycode of 8, i = 47 reads entry 329 and stands for keycode 55.
        for (int i = 0; i < count; ++i)
            if (syms[i * reply->keysyms_per_keycode] == keysym) return std::uint8_t(setup->min_keycode + i);
        return 0;
    }
    // XCB replies are allocated with malloc and belong to the caller, so they need free and not
    // delete.
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    using XcbFreeReply = std::unique_ptr<xcb_get_keyboard_mapping_reply_t, Free>;

    xcb_connection_t* c_;
    std::uint8_t control_ = 0;
    std::uint8_t alt_ = 0;
    std::uint8_t v_ = 0;
    std::uint8_t return_ = 0;
};


// The newest arrival stamp of the target, in steady-clock microseconds.
std::optional<std::int64_t> lastStamp(const QString& path) {
    // Trimming removes the final newline, which would otherwise leave an empty last line. split
    // returns at least one element, so last() is valid for an empty file too; that element fails
    // to parse and gives nullopt.
    const QList<QByteArray> lines = test::fileContents(path).trimmed().split('\n');
    bool ok = false;
    const std::int64_t stamp = lines.last().toLongLong(&ok);
    return ok ? std::optional(stamp) : std::nullopt;
}

// The sidebar's desktop: the bench's clipboard, a window list over no
// desktop entries and an input side of its own.
DesktopServices sidebarDesktop() {
    DesktopServices desktop = benchDesktop();
    desktop.workspace = std::make_shared<X11Workspace>(std::make_shared<DesktopEntryIndex>(QStringList{}), nullptr);
    return withLinuxInput(std::move(desktop));
}

// Starts the target process and makes its window active, then for each sample opens the sidebar,
// sends Enter and waits for a new stamp in the target's file. Samples come from that stamp, so the
// polling interval here does not add to them.
int runPastes(const Options& options, AppModel& model, const QString& scratch) {
    const QString field = scratch + QStringLiteral("/field.txt");
    const QString stamps = scratch + QStringLiteral("/stamps.txt");
    test::ChildProcess target;
    check(target.start(test::helperPath("kavra_textfieldwindow"),
                       {field, scratch + QStringLiteral("/keys.log"), stamps}, test::ChildProcess::Output::captured),
          "the target starts");
    const auto ready = target.readLine(std::chrono::seconds(10));
    check(ready && ready->startsWith("ready "), "the target shows");
    // Skips the six characters of "ready ", leaving the window id that xdotool takes.
    const QString window = QString::fromLatin1(ready->mid(6).trimmed());
    // The target has to be active before the sidebar opens, as the paste is expected to arrive
    // there. --sync makes xdotool wait until the activation has happened.
    check(test::runProgram(QStringLiteral("xdotool"),
                           {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) == 0,
          "the target is active");

    setUpSidebar(model, SidebarHotkeyManager::shared(), sidebarDesktop());
    check(SidebarHotkeyManager::shared().isRegistered(), "the hot key is registered");
    SidebarManager& sidebar = SidebarManager::shared();
    ResultsController& results = model.sidebarResults();
    HotKeySender keys;

    std::vector<double> samples;
    for (int i = 0; i < options.pastes; ++i) {
        keys.press();
        // Enter is sent only once the rows can be acted on; a visible panel alone is not enough.
        check(spinUntil(
                  [&] {
                      return sidebar.isVisible() && results.canActOnDisplayedResults() &&
                             !results.searchResults().isEmpty();
                  },
                  std::chrono::seconds(10)),
              "the panel shows its first page");
        // Read just before Enter, so any change afterwards belongs to this paste. Before the first
        // paste it can be nullopt, which differs from any real stamp.
        const std::optional<std::int64_t> before = lastStamp(stamps);
        const auto start = Clock::now();
        keys.pressReturn();
        // Also waits for the panel to close, so the next press opens it again; that extra time is
        // not part of the sample.
        check(spinUntil([&] { return lastStamp(stamps) != before && !sidebar.isVisible(); }, std::chrono::seconds(10)),
              "the clip arrives in the target");
        // Both times must come from the same clock. A stamp of 5,012,500 µs with a start at
        // 5,000,000 µs gives 12.5 ms.
        const double arrived =
            double(*lastStamp(stamps) -
                   std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch()).count()) /
            1000.0;
        samples.push_back(arrived);
        // Past the repeat guard, with the paste event recorded.
        spinUntil([&] { return !model.isSidebarPasteInFlight(); }, std::chrono::seconds(2));
        // The condition is never true, so this waits the full 350 ms.
        spinUntil([] { return false; }, std::chrono::milliseconds(350));
    }
    figure("sidebar_paste_p50_ms", percentile(samples, 0.50), "ms");
    figure("sidebar_paste_p95_ms", percentile(samples, 0.95), "ms");
    figure("sidebar_paste_max_ms", *std::max_element(samples.begin(), samples.end()), "ms");
    // The shared manager outlives the model, so it is shut down before the caller destroys the
    // model.
    SidebarHotkeyManager::shared().shutdown();
    return 0;
}

// Takes the options by value because the history folder is replaced below.
int run(Options options, const QString& scratch) {
    // Set before the security mode and the onboarding flag are stored, so that they go to the
    // scratch file.
    UserDefaults::setStandardFile(scratch + QStringLiteral("/preferences.json"));
    // The history lives where the model looks for the stored mode's storage.
    AppModel::setAppSupportOverride(options.history.dir.isEmpty() ? scratch + QStringLiteral("/support")
                                                                  : options.history.dir);
    // Asked for after the override is in place, so the seeded folder is the one the model will use
    // for this mode.
    options.history.dir = AppModel::baseDirectory(options.history.mode);
    SecurityModeManager::set(options.history.mode);
    UserDefaults::standard().setBool(AppModel::onboardingCompletedKey, true);

    // Declared before the model, so it is destroyed after it.
    SeededHistory history(options.history);
    history.openStore();  // seeds it (or finds it kept) before the model looks
    // The rows' application icons, as the entry hands them down.
    installAppIconProvider(benchDesktop().appIconProvider);
    AppModelOptions modelOptions;
    // The aliasing constructor with an empty owner makes a shared_ptr that points at the singleton
    // without owning it, so releasing the last copy deletes nothing.
    modelOptions.dependencies = seededHistoryDependencies(
        history, std::shared_ptr<SidebarHotkeyManaging>(std::shared_ptr<void>(), &SidebarHotkeyManager::shared()));
    modelOptions.arguments = QStringList{QStringLiteral("kavra")};
    modelOptions.pasteboard = benchDesktop().pasteboard;
    modelOptions.sidebarManager = &SidebarManager::shared();
    auto model = std::make_unique<AppModel>(std::move(modelOptions));
    // Prints the model's own message first, because the check below throws with only its general
    // text.
    if (!model->store()) std::fprintf(stderr, "start-up: %s\n", qPrintable(model->errorMessageText()));
    check(model->store() != nullptr, "the storage opened");
    // The vault of the seeded history is already unlocked.
    if (options.history.mode == SecurityMode::encrypted) model->setUnlocked(true);

    if (options.paste) {
        const int result = runPastes(options, *model, scratch);
        // The model goes first, then the pool is drained, so its background jobs have ended before
        // the history is destroyed.
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        return result;
    }
    setUpSidebar(*model, SidebarHotkeyManager::shared(), sidebarDesktop());
    check(SidebarHotkeyManager::shared().isRegistered(), "the hot key is registered");
    SidebarManager& sidebar = SidebarManager::shared();
    ResultsController& results = model->sidebarResults();
    HotKeySender hotKey;

    std::vector<double> samples;
    // Runs shows + 1 times; the first pass is the cold one.
    for (int i = 0; i <= options.shows; ++i) {
        const auto start = Clock::now();
        hotKey.press();
        check(spinUntil(
                  [&] {
                      // The panel may not exist yet, and its native window is created later still,
                      // so both are tested before asking whether it is exposed. Rows with an empty
                      // query are the page of recent clips.
                      const auto* window = sidebar.panel() ? dynamic_cast<QWidget*>(sidebar.panel()) : nullptr;
                      return window && window->windowHandle() && window->windowHandle()->isExposed() &&
                             !results.searchResults().isEmpty() && results.searchQuery().isEmpty();
                  },
                  std::chrono::seconds(10)),
              "the panel shows its first page");
        samples.push_back(msSince(start));
        sidebar.hideSidebar(SidebarManager::HideAnimation::immediately);
        // Rows left from this show would meet the next pass's "not empty" condition at once and
        // make its sample too short.
        check(spinUntil([&] { return results.searchResults().isEmpty(); }, std::chrono::seconds(5)),
              "the hidden sidebar releases its rows");
        // Let the hot key's release and the panel's unmapping settle.
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    figure("sidebar_show_cold_ms", samples.front(), "ms");
    // Removes the cold sample from the percentiles. parseOptions requires at least one show, so
    // the vector is not empty afterwards.
    samples.erase(samples.begin());
    figure("sidebar_show_p50_ms", percentile(samples, 0.50), "ms");
    figure("sidebar_show_p95_ms", percentile(samples, 0.95), "ms");
    figure("sidebar_show_max_ms", *std::max_element(samples.begin(), samples.end()), "ms");
    SidebarHotkeyManager::shared().shutdown();
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QString error;
    std::unique_ptr<test::XServerHarness> desktop = test::XServerHarness::start(&error);
    if (!desktop) {
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
        return 1;
    }
    // Stays 1 when run throws, so a failed check gives a failing exit code.
    int result = 1;
    {
        // Lives in an inner block so that Qt closes its X connection before the server is stopped.
        QApplication app(argc, argv);
        const Options options = parseOptions(app.arguments());
        try {
            result = run(options, desktop->scratchPath());
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "error: %s\n", failure.what());
        }
    }
    desktop->stop();
    return result;
}
