// The application as a user meets it on a real X server with openbox (and a
// tray host): in front at launch, one instance, reopening, the tray menu,
// the taskbar entry and quitting.
#include "DesktopTestSupport.h"
#include "X11Probe.h"
#include "support/SignalChild.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

#include <signal.h>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::runProgram;
using test::waitUntil;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

QByteArray run(const QStringList& arguments, const QString& program = QStringLiteral("xdotool")) {
    QByteArray output;
    runProgram(program, arguments, std::nullopt, 10000ms, &output);
    return output.trimmed();
}

QByteArray activeWindowName() { return run({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}); }

// Our main window's id, when one with its title is mapped.
QByteArray mainWindowId() {
    return run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^") + kTitle + QStringLiteral("$")})
        .split('\n')
        .value(0);
}

QString preferencesPath() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/app.kavra.ClipboardManager/preferences.json");
}

class AppShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Leak reports of the GUI libraries would turn every exit code into a failure.
        qputenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
        qunsetenv("KAVRA_DEFAULTS_FILE");
        qunsetenv("KAVRA_UPDATE_FEED_URL");
    }

    bool launch(ChildProcess& app, const QStringList& arguments = {}) {
        app_ = &app;
        if (!app.start(QStringLiteral(KAVRA_APP_PATH), arguments)) return false;
        return waitUntil([] { return !mainWindowId().isEmpty(); }, 20000ms);
    }

    // openbox closes the active window on Alt+F4. Under load the key can
    // reach openbox before it has taken our window as the focused one, and
    // nothing closes: it is pressed again while our window is in front.
    static bool closeMainWindowWithAltF4() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (activeWindowName() == kTitle.toUtf8()) run({QStringLiteral("key"), QStringLiteral("alt+F4")});
            if (waitUntil([] { return mainWindowId().isEmpty(); }, 5000ms)) return true;
        }
        return false;
    }

    void writePreferences(const QJsonObject& values) {
        QDir().mkpath(QFileInfo(preferencesPath()).path());
        QFile file(preferencesPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(values).toJson());
    }

    // Ctrl+Q, the key the tray menu shows for quitting, in the window in
    // front: pressed again while that window is in front and the app still
    // runs (under load the key can reach openbox before the focus has).
    static std::optional<int> quitWithCtrlQ(ChildProcess& app, const QByteArray& windowName) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!waitUntil([&] { return activeWindowName() == windowName; }, 20000ms)) break;
            run({QStringLiteral("key"), QStringLiteral("ctrl+q")});
            if (const std::optional<int> code = app.wait(5000ms)) return code;
        }
        return std::nullopt;
    }

    QJsonObject readPreferences() {
        QFile file(preferencesPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Whether the application of the last launch has ended; `appEnd_` says how.
    bool appEnded() {
        if (app_ && appEnd_.empty()) {
            if (const std::optional<int> code = app_->wait(0ms))
                appEnd_ = "the application exited with " + std::to_string(*code);
            else if (!app_->isRunning())
                appEnd_ = "the application was ended by a signal";
        }
        return !appEnd_.empty();
    }

    ChildProcess* app_ = nullptr;
    std::string appEnd_;
};

TEST_F(AppShellTest, TheMainWindowComesToTheFrontOverAnotherClient) {
    // The first client of a fresh desktop: a map request that reaches
    // openbox while it still sets itself up can go unanswered, so a window
    // that is not mapped within 10 s is made again.
    ChildProcess other;
    QString otherWindow;
    for (int attempt = 0; attempt < 3 && otherWindow.isEmpty(); ++attempt) {
        other.stop(0ms);
        if (other.start(test::helperPath("kavra_testwindow"), {QStringLiteral("--title"), QStringLiteral("Other")},
                        ChildProcess::Output::captured))
            if (const auto ready = other.readLine(10000ms); ready && ready->startsWith("ready "))
                otherWindow = QString::fromLatin1(ready->mid(6).trimmed());
    }
    ASSERT_FALSE(otherWindow.isEmpty());
    ASSERT_TRUE(test::activateWindow(otherWindow));

    ChildProcess app;
    ASSERT_TRUE(launch(app));
    // The front-bringing attempts (20, 0.1 s apart) from the window's first
    // mapping; a loaded machine stretches them.
    EXPECT_TRUE(waitUntil([] { return activeWindowName() == kTitle.toUtf8(); }, 20000ms))
        << activeWindowName().constData();

    test::signalChild(app.pid(), SIGTERM);
    EXPECT_EQ(app.wait(10000ms), 0);  // SIGTERM quits cleanly
}

// A quit's signal that comes while a launch starts, once the `kavra` front
// has become the application and before the application's own code runs
// (its libraries loading), waits for the application and becomes its quit
// instead of ending it unseen: the front holds them from its first line.
TEST_F(AppShellTest, AQuitSignalWhileTheLaunchStartsBecomesItsQuit) {
    const QString front = QStringLiteral(KAVRA_APP_PATH);
    const QString application =
        QFileInfo(QFileInfo(front).absolutePath() + QStringLiteral("/../libexec/kavra/kavra")).canonicalFilePath();
    ASSERT_FALSE(application.isEmpty());
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        ChildProcess app;
        ASSERT_TRUE(app.start(front, {}));
        // Asked as often as can be: the moment lasts tens of milliseconds.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(app.pid());
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (QFileInfo(exe).canonicalFilePath() != application && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200us);
        ASSERT_EQ(QFileInfo(exe).canonicalFilePath(), application);
        ASSERT_TRUE(test::signalChild(app.pid(), signalNumber));
        EXPECT_EQ(app.wait(60000ms), 0);
        EXPECT_TRUE(waitUntil([] { return mainWindowId().isEmpty(); }, 20000ms));
    }
}

TEST_F(AppShellTest, ALaunchAfterACrashStarts) {
    ChildProcess crashed;
    ASSERT_TRUE(launch(crashed));
    ASSERT_TRUE(test::signalChild(crashed.pid(), SIGKILL));
    crashed.wait(5000ms);
    ASSERT_TRUE(waitUntil([] { return mainWindowId().isEmpty(); }, 20000ms));

    ChildProcess next;
    ASSERT_TRUE(launch(next));  // the socket left behind does not turn it into a second instance
    EXPECT_TRUE(next.isRunning());
}

TEST_F(AppShellTest, AnAutomatedRunRefusesARealFolderAndTouchesNothing) {
    const QString home = QDir::homePath();
    QFile canary(home + QStringLiteral("/canary"));
    ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
    canary.write("alive");
    canary.close();
    qputenv("UITEST_DATA_DIRECTORY", home.toLocal8Bit());
    ChildProcess app;
    ASSERT_TRUE(
        app.start(QStringLiteral(KAVRA_APP_PATH), {QStringLiteral("--uitest-mode"), QStringLiteral("--uitest-reset")}));
    qunsetenv("UITEST_DATA_DIRECTORY");
    EXPECT_EQ(app.wait(10000ms), 2);
    ASSERT_TRUE(canary.open(QIODevice::ReadOnly));
    EXPECT_EQ(canary.readAll(), "alive");
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"canary"});
}

TEST_F(AppShellTest, AnAutomatedRunLogsItsStartAndKeepsItsDataInItsScratchFolder) {
    const QString scratch = test::desktop().scratchPath() + QStringLiteral("/uitest-run");
    qputenv("UITEST_DATA_DIRECTORY", scratch.toLocal8Bit());
    ChildProcess app;
    ASSERT_TRUE(app.start(QStringLiteral(KAVRA_APP_PATH),
                          {QStringLiteral("--uitest-mode"), QStringLiteral("--uitest-reset")},
                          ChildProcess::Output::captured));
    qunsetenv("UITEST_DATA_DIRECTORY");
    QList<QByteArray> lines;
    while (const auto line = app.readLine(20000ms)) {
        lines << *line;
        if (line->endsWith("applicationDidFinishLaunching end")) break;
    }
    auto logged = [&](const QByteArray& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& l) { return l.contains(text); });
    };
    EXPECT_TRUE(logged("[UITestStartup]["));
    EXPECT_TRUE(logged("] KavraClipboardManagerApp init start"));
    EXPECT_TRUE(logged("Launching in UITest mode (reset=true)"));
    EXPECT_TRUE(logged("UITest paths: db=" + scratch.toUtf8() + "/test.db"));
    EXPECT_TRUE(logged("] AppModel init UITest branch complete"));
    EXPECT_TRUE(waitUntil([] { return !mainWindowId().isEmpty(); }, 10000ms));

    test::signalChild(app.pid(), SIGTERM);
    EXPECT_EQ(app.wait(10000ms), 0);
    EXPECT_TRUE(QFile::exists(scratch + QStringLiteral("/KavraClipboardManagerPlain/kavra.db")));
    EXPECT_TRUE(QFile::exists(scratch + QStringLiteral("/preferences.json")));
    EXPECT_FALSE(QFile::exists(test::desktop().dataHome() + QStringLiteral("/KavraClipboardManagerPlain")));
    EXPECT_FALSE(QFile::exists(preferencesPath()));
}

TEST_F(AppShellTest, AnAutomatedRunHasTheGlobalHotKeyOnlyWhenAskedForWithOne) {
    // Ctrl+Alt+V, the default shortcut: held by the app exactly when it registered it.
    const auto hotKeyHeld = [] {
        return test::keyGrabbedByAnotherClient(0x76 /* v */, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    };
    const QString variable = QStringLiteral("UITEST_ENABLE_GLOBAL_HOTKEY");
    const struct {
        QStringList arguments;
        std::optional<QByteArray> processValue;
        bool registered;
    } cases[] = {
        {{"--uitest-mode", "--uitest-reset", "--uitest-env", variable, "1"}, std::nullopt, true},
        {{"--uitest-mode", "--uitest-reset"}, QByteArray("1"), true},
        {{"--uitest-mode", "--uitest-reset"}, std::nullopt, false},
        {{"--uitest-mode", "--uitest-reset"}, QByteArray("0"), false},
        {{"--uitest-mode", "--uitest-reset", "--uitest-env", variable, "true"}, std::nullopt, false},
        // An ordinary launch does not look at the variable.
        {{}, QByteArray("0"), true},
    };
    const QString scratch = test::desktop().scratchPath() + QStringLiteral("/uitest-hotkey");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString() + " / " + c.processValue.value_or("<unset>").toStdString());
        ASSERT_FALSE(hotKeyHeld());
        qputenv("UITEST_DATA_DIRECTORY", scratch.toLocal8Bit());
        if (c.processValue) qputenv(variable.toLatin1().constData(), *c.processValue);
        ChildProcess app;
        const bool launched = launch(app, c.arguments);
        qunsetenv("UITEST_DATA_DIRECTORY");
        qunsetenv(variable.toLatin1().constData());
        ASSERT_TRUE(launched);
        // The hot key is set up with the model, before the main window maps.
        EXPECT_EQ(hotKeyHeld(), c.registered);
        if (c.registered && !c.arguments.isEmpty()) {
            // Its action is installed too: the press shows the sidebar.
            run({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")});
            EXPECT_TRUE(waitUntil([] { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); },
                                  20000ms));
        }
        test::signalChild(app.pid(), SIGTERM);
        EXPECT_EQ(app.wait(10000ms), 0);
    }
}

class TrayShellTest : public AppShellTest {
protected:
    void SetUp() override {
        AppShellTest::SetUp();
        // The menu waits of a test end by then: CTest ends it at 300 s, and a
        // killed test tells nothing of what it waited for.
        deadline_ = std::chrono::steady_clock::now() + 220s;
        QString error;
        ASSERT_TRUE(test::desktop().startTrayHost(&error)) << error.toStdString();
    }

    // What is left of the test's bound, at most `most`.
    std::chrono::milliseconds left(std::chrono::milliseconds most) const {
        const auto rest =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        return std::clamp(rest, 0ms, most);
    }

    // Left click on our icon in the tray; the menu appears as a new window of ours.
    void openTrayMenu() {
        menuWindow_ = 0;
        ASSERT_FALSE(appEnded()) << appEnd_;
        const QList<std::uint32_t> before = test::viewableTopWindows();
        // Keys sent before the menu holds the keyboard go to the window that
        // has the focus; the menu's grab takes the keyboard away from it.
        const std::uint32_t focus = run({QStringLiteral("getwindowfocus")}).toUInt();
        std::optional<test::KeyboardGrabWatch> watch;
        if (focus > 1) watch.emplace(focus);
        // Our icon is docked a while after the main window shows, late on a
        // loaded machine; until then the tray host's panel holds no icon to
        // click. Its place is read again before each click: the tray host
        // lays its icons out anew. A click the tray host passes on while the
        // icon is still being embedded or repainted can be lost, and a loaded
        // machine shows the menu seconds after the click: click again after 10 s.
        const auto deadline = std::chrono::steady_clock::now() + left(90s);
        auto rest = [&] {
            return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now()));
        };
        bool docked = false;
        while (menuWindow_ == 0 && !appEnded() && rest() > 0ms) {
            QRect icon;
            waitUntil(
                [&] {
                    icon = test::embeddedTrayIcons().value(0);
                    return !icon.isEmpty() || appEnded();
                },
                rest());
            if (icon.isEmpty()) break;
            docked = true;
            trayCentre_ = {icon.center().x(), icon.center().y()};
            run({QStringLiteral("mousemove"), QString::number(trayCentre_.first), QString::number(trayCentre_.second),
                 QStringLiteral("click"), QStringLiteral("1")});
            waitUntil(
                [&] {
                    for (std::uint32_t id : test::viewableTopWindows())
                        if (!before.contains(id)) menuWindow_ = id;
                    return menuWindow_ != 0 || appEnded();
                },
                std::min(10000ms, rest()));
        }
        ASSERT_FALSE(appEnded()) << appEnd_;
        ASSERT_TRUE(docked) << "our icon was not shown in the tray";
        ASSERT_NE(menuWindow_, 0u) << "no tray menu after clicks on our icon";
        if (!watch || !waitUntil([&] { return watch->grabbedAway(); }, 5000ms)) std::this_thread::sleep_for(200ms);
    }

    // Presses `keys` in the open tray menu. The menu takes the keyboard only
    // once its application has handled the map; keys that come earlier go to
    // the window in front and leave the menu open, so they are sent again.
    void chooseFromTrayMenu(const QStringList& keys) {
        if (menuWindow_ == 0) return;  // openTrayMenu failed already
        QStringList arguments{QStringLiteral("key")};
        arguments += keys;
        for (int attempt = 0; attempt < 3; ++attempt) {
            run(arguments);
            if (waitUntil([&] { return !test::viewableTopWindows().contains(menuWindow_); }, 3000ms)) return;
        }
        ADD_FAILURE() << "the tray menu took none of the keys";
    }

    QByteArray trayPixels() {
        const QString path = test::desktop().scratchPath() + QStringLiteral("/tray.png");
        runProgram(test::helperPath("kavra_screenshot"),
                   {path, QString::number(trayCentre_.first - 12), QString::number(trayCentre_.second - 12),
                    QStringLiteral("24"), QStringLiteral("24")});
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::pair<int, int> trayCentre_;
    std::uint32_t menuWindow_ = 0;
    std::chrono::steady_clock::time_point deadline_;
};

TEST_F(TrayShellTest, ASecondLaunchBringsTheClosedMainWindowBackAndExitsZero) {
    ChildProcess app;
    ASSERT_TRUE(launch(app));
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == kTitle.toUtf8(); }, 20000ms));
    ASSERT_TRUE(closeMainWindowWithAltF4());
    ASSERT_TRUE(app.isRunning());  // the tray item keeps it running: the second launch below hands over to it

    ChildProcess second;
    ASSERT_TRUE(second.start(QStringLiteral(KAVRA_APP_PATH), {}));
    EXPECT_EQ(second.wait(10000ms), 0);
    EXPECT_TRUE(waitUntil([] { return !mainWindowId().isEmpty(); }, 20000ms));
    EXPECT_TRUE(waitUntil([] { return activeWindowName() == kTitle.toUtf8(); }, 20000ms));
}

TEST_F(TrayShellTest, PauseCaptureFromTheMenuChangesTheIconAndIsStored) {
    ChildProcess app;
    ASSERT_TRUE(launch(app));
    ASSERT_NO_FATAL_FAILURE(openTrayMenu());
    const QByteArray before = trayPixels();
    // Toggle Sidebar, Paste Queue, Open Main Window, Pause Capture.
    chooseFromTrayMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                        QStringLiteral("Return")});
    EXPECT_TRUE(
        waitUntil([this] { return readPreferences().value(QStringLiteral("capturePaused")).toBool(); }, 20000ms));
    EXPECT_TRUE(waitUntil([&] { return trayPixels() != before; }, 20000ms));

    // "Quit Kavra Clipboard" is the last item: it exits 0.
    ASSERT_NO_FATAL_FAILURE(openTrayMenu());
    chooseFromTrayMenu({QStringLiteral("Up"), QStringLiteral("Return")});
    EXPECT_EQ(app.wait(10000ms), 0);
}

// With a tray, closing every window leaves Kavra running: Ctrl+Q in the
// main window ends it.
TEST_F(TrayShellTest, CtrlQInTheMainWindowQuits) {
    ChildProcess app;
    ASSERT_TRUE(launch(app));
    EXPECT_EQ(quitWithCtrlQ(app, kTitle.toUtf8()), 0);
}

TEST_F(TrayShellTest, WithTheTaskbarEntryHiddenTheWindowSkipsTheTaskbarUntilOpenedFromTheTray) {
    writePreferences({{QStringLiteral("showMenuBarIcon"), true}, {QStringLiteral("hideDockIcon"), true}});
    ChildProcess app;
    ASSERT_TRUE(launch(app));
    const QString id = QString::fromLatin1(mainWindowId());
    auto skipsTaskbar = [&] {
        return run({QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")}, QStringLiteral("xprop"))
            .contains("_NET_WM_STATE_SKIP_TASKBAR");
    };
    EXPECT_TRUE(waitUntil(skipsTaskbar, 20000ms));
    ASSERT_NO_FATAL_FAILURE(openTrayMenu());
    chooseFromTrayMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                        QStringLiteral("Return")});  // Open Main Window
    EXPECT_TRUE(waitUntil([&] { return !skipsTaskbar(); }, 20000ms));
}

// The settings window: "Settings…" is the fifth item of the tray menu.
class SettingsShellTest : public TrayShellTest {
protected:
    static QByteArray settingsWindowIds() {
        return run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^Settings$")});
    }
    // The settings window once made, shown or not yet.
    static bool settingsWindowMade() {
        return !run({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Settings$")}).isEmpty();
    }
    // Under load an opening of the menu now and then ends without choosing
    // "Settings…" (the test cannot see which item its keys reached): the
    // menu is opened again while no settings window is made. A window that
    // is made is waited for until it shows: a sanitized one beside load
    // takes more than 15 s to build, and choosing again meanwhile sends the
    // keys to it once it comes to the front.
    void openSettingsFromTray() {
        for (int attempt = 0; attempt < 3 && left(1s) > 0ms; ++attempt) {
            ASSERT_NO_FATAL_FAILURE(openTrayMenu());
            chooseFromTrayMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
            if (waitUntil([this] { return settingsWindowMade() || appEnded(); }, left(15000ms)) && !appEnded() &&
                waitUntil([this] { return !settingsWindowIds().isEmpty() || appEnded(); }, left(60000ms)) &&
                !appEnded())
                return;
            ASSERT_FALSE(appEnded()) << appEnd_;
        }
        FAIL() << "no settings window after three choices of the menu item, or within the test's bound";
    }
    static QHash<QByteArray, int> geometry(const QByteArray& id) {
        QHash<QByteArray, int> values;
        const QByteArray shell =
            run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id)});
        for (const QByteArray& line : shell.split('\n'))
            values.insert(line.split('=').value(0), line.split('=').value(1).toInt());
        return values;
    }
};

TEST_F(SettingsShellTest, OneSettingsWindowComesToTheFrontAndIsBuiltAnewAfterAClose) {
    ChildProcess app;
    ASSERT_TRUE(launch(app));
    ChildProcess other;
    const QString otherWindow =
        test::startHelperWindow(other, "kavra_testwindow", {QStringLiteral("--title"), QStringLiteral("Other")});
    ASSERT_FALSE(otherWindow.isEmpty());
    ASSERT_TRUE(test::activateWindow(otherWindow));
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == "Other"; }, 20000ms));

    ASSERT_NO_FATAL_FAILURE(openSettingsFromTray());
    // Within a second on a quiet desktop; CI runs desktop suites side by side
    // under the sanitizers, where building the five sections takes seconds.
    EXPECT_TRUE(waitUntil([] { return activeWindowName() == "Settings"; }, 20000ms))
        << "in front: " << activeWindowName().constData() << "; settings windows: " << settingsWindowIds().constData();
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTray());
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTray());
    // Each opening ends by bringing the window to the front: once it is there
    // again, the third opening has been handled.
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == "Settings"; }, 20000ms));
    const QList<QByteArray> ids = settingsWindowIds().split('\n');
    ASSERT_EQ(ids.size(), 1) << "three openings leave one window";
    ASSERT_FALSE(ids[0].isEmpty());

    // Moved, closed through the window manager and opened again: 800 by 600, centred.
    const auto before = geometry(ids[0]);
    run({QStringLiteral("windowmove"), QString::fromLatin1(ids[0]), QStringLiteral("7"), QStringLiteral("9")});
    ASSERT_TRUE(waitUntil([&] { return geometry(ids[0]).value("X") != before.value("X"); }, 10000ms));
    run({QStringLiteral("-c"), QStringLiteral("Settings")}, QStringLiteral("wmctrl"));
    ASSERT_TRUE(waitUntil([] { return settingsWindowIds().isEmpty(); }, 10000ms));
    ASSERT_TRUE(app.isRunning());
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTray());
    ASSERT_TRUE(waitUntil([] { return !settingsWindowIds().isEmpty(); }, 20000ms));
    const QByteArray display = run({QStringLiteral("getdisplaygeometry")});
    const int screenWidth = display.split(' ').value(0).toInt();
    const int screenHeight = display.split(' ').value(1).toInt();
    // The window manager places the frame after the map: wait for the place.
    QHash<QByteArray, int> frame;
    waitUntil(
        [&] {
            frame = geometry(settingsWindowIds().split('\n').value(0));
            return frame.value("WIDTH") == 800 && frame.value("HEIGHT") == 600 &&
                   std::abs(frame.value("X") + 400 - screenWidth / 2) <= 60 &&
                   std::abs(frame.value("Y") + 300 - screenHeight / 2) <= 60;
        },
        10000ms);
    EXPECT_EQ(frame.value("WIDTH"), 800);
    EXPECT_EQ(frame.value("HEIGHT"), 600);
    EXPECT_NEAR(frame.value("X") + 400, screenWidth / 2, 60);
    EXPECT_NEAR(frame.value("Y") + 300, screenHeight / 2, 60);
    other.stop(0ms);
}

TEST_F(SettingsShellTest, CtrlQInTheSettingsWindowQuits) {
    ChildProcess app;
    ASSERT_TRUE(launch(app));
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTray());
    EXPECT_EQ(quitWithCtrlQ(app, "Settings"), 0);
}

TEST_F(SettingsShellTest, WithTheTaskbarIconHiddenOpenSettingsHaveATaskbarEntry) {
    writePreferences({{QStringLiteral("showMenuBarIcon"), true}, {QStringLiteral("hideDockIcon"), true}});
    ChildProcess app;
    ASSERT_TRUE(launch(app));
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == kTitle.toUtf8(); }, 20000ms));
    ASSERT_TRUE(closeMainWindowWithAltF4());
    auto skipsTaskbar = [](const QByteArray& id) {
        return run({QStringLiteral("-id"), QString::fromLatin1(id), QStringLiteral("_NET_WM_STATE")},
                   QStringLiteral("xprop"))
            .contains("_NET_WM_STATE_SKIP_TASKBAR");
    };
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTray());
    ASSERT_TRUE(waitUntil([] { return !settingsWindowIds().isEmpty(); }, 20000ms));
    const QByteArray settings = settingsWindowIds().split('\n').value(0);
    EXPECT_TRUE(waitUntil([&] { return !skipsTaskbar(settings); }, 10000ms)) << "the open settings window has an entry";
    run({QStringLiteral("-c"), QStringLiteral("Settings")}, QStringLiteral("wmctrl"));
    ASSERT_TRUE(waitUntil([] { return settingsWindowIds().isEmpty(); }, 10000ms));

    // Only while open: with it closed, the main window brought back by a
    // second launch (not from the tray) skips the taskbar again. The tray
    // kept the application running, so the second launch hands over and ends.
    ASSERT_TRUE(app.isRunning());
    ChildProcess second;
    ASSERT_TRUE(second.start(QStringLiteral(KAVRA_APP_PATH), {}));
    EXPECT_EQ(second.wait(10000ms), 0);
    ASSERT_TRUE(waitUntil([] { return !mainWindowId().isEmpty(); }, 10000ms));
    EXPECT_TRUE(waitUntil([&] { return skipsTaskbar(mainWindowId()); }, 10000ms));
}

}  // namespace
}  // namespace kavra
