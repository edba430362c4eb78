// The application on a Wayland desktop (a headless sway as the session's
// compositor, its own windows on the test's X server): copies of Wayland
// clients recorded with their source application, capture rules by app id,
// a paste from the sidebar into a native Wayland window, the compositor
// going away under it, and the sidebar opened by the compositor's own key
// binding.
#include "EndToEndFixture.h"
#include "SwaySession.h"
#include "support/AccessibleTree.h"

#include "Models/SensitiveContentHandling.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::KavraAppRun;
using test::waitUntil;

class EndToEndWaylandTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        sway_ = test::SwaySession::start(&error);
        ASSERT_TRUE(sway_) << error.toStdString();
        // Copies made while foot is in front are recorded as sensitive.
        const QByteArray rules = appCapturePolicyRulesToJson({{.bundleId = QStringLiteral("foot"),
                                                               .appName = QStringLiteral("Foot"),
                                                               .action = AppCapturePolicyAction::sensitive}});
        startApp({.name = QStringLiteral("wayland"),
                  .preferences = {{QStringLiteral("appCapturePolicies"),
                                   QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(rules.toBase64())}}}},
                  .environment = {{QStringLiteral("WAYLAND_DISPLAY"), sway_->waylandDisplay()},
                                  // Which application is in front, as the workspace learns it.
                                  {QStringLiteral("QT_LOGGING_RULES"),
                                   QStringLiteral("app.kavra.ClipboardManager.ClipboardMonitor.info=true;"
                                                  "app.kavra.ClipboardManager.Workspace.Wayland.info=true")}}});
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        foot_.reset();
        sway_.reset();
    }

    static inline std::unique_ptr<test::SwaySession> sway_;
    static inline std::unique_ptr<ChildProcess> foot_;
};

TEST_F(EndToEndWaylandTest, AWaylandCopyIsRecordedAndNoApplicationIsNamedWhileNoneIsInFront) {
    ASSERT_TRUE(sway_->copy("copied on wayland"));
    const auto copy = waitForCopy("copied on wayland");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->appBundle.isEmpty()) << copy->appBundle.toStdString();
    EXPECT_FALSE(copy->isSensitive);
}

TEST_F(EndToEndWaylandTest, ACopyWhileAToplevelIsActivatedNamesItsAppAndItsRuleApplies) {
    if (!test::hasProgram(QStringLiteral("foot"))) GTEST_SKIP() << "foot is not installed (Debian package foot)";
    foot_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(
        sway_->startClient(*foot_, QStringLiteral("foot"),
                           {QStringLiteral("--log-level=error"), QStringLiteral("sleep"), QStringLiteral("120")}));
    // The application learns of the activation on its own connection: probes
    // are copied until one is foot's.
    int probes = 0;
    std::optional<test::StoredEvent> probe;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QByteArray text = "foot probe " + QByteArray::number(++probes);
            return sway_->copy(text) && (probe = waitForCopy(text, 20000ms)) && probe->appBundle == "foot";
        },
        60s));
    EXPECT_EQ(probe->appName, QStringLiteral("Foot"));
    EXPECT_TRUE(probe->isSensitive);
}

// The sidebar opened as a desktop's key binding opens it, a clip chosen
// with the keyboard while the native window that was in front is on
// another workspace: the window is activated through the compositor and
// receives the clip through the virtual keyboard's Ctrl+V.
TEST_F(EndToEndWaylandTest, AClipChosenInTheSidebarIsPastedIntoTheNativeWindowInFront) {
    ChildProcess field;
    ASSERT_TRUE(
        sway_->startClient(field, test::helperPath("kavra_wayland_text_field"), {}, ChildProcess::Output::captured));
    const auto lineStarting = [&](const QByteArray& prefix) -> std::optional<QByteArray> {
        for (;;) {
            const auto line = field.readLine(20000ms);
            if (!line) return std::nullopt;
            if (line->startsWith(prefix)) return line->trimmed();
        }
    };
    ASSERT_TRUE(lineStarting("focused"));
    // The application learns of the activation on its own connection.
    int probes = 0;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QByteArray text = "text field probe " + QByteArray::number(++probes);
            std::optional<test::StoredEvent> probe;
            return sway_->copy(text) && (probe = waitForCopy(text, 20000ms)) && probe->appBundle == "kavra-text-field";
        },
        60s));
    const QByteArray clip = QStringLiteral("naïve — 粘贴 ✓\tcolumn\nsecond line ").toUtf8();
    ASSERT_TRUE(sway_->copy(clip, QStringLiteral("text/plain;charset=utf-8")));
    ASSERT_TRUE(waitForCopy(clip));
    // Newer than the clip: the choice is the second row.
    ASSERT_TRUE(sway_->copy("the newest clip, not chosen"));
    ASSERT_TRUE(waitForCopy("the newest clip, not chosen"));

    const auto sidebarShown = [] {
        return test::viewableWindow(QStringLiteral("Kavra Clipboard Manager"), test::WindowRole::tool).has_value();
    };
    const test::KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_TRUE(test::waitUntil(sidebarShown, 10000ms));
    // A key sent before the sidebar holds the keyboard is lost: Down again
    // until the selection has moved on screen.
    const auto panel = test::viewableWindow(QStringLiteral("Kavra Clipboard Manager"), test::WindowRole::tool);
    ASSERT_TRUE(panel);
    // The window leaves the front (the sidebar stands in front on a
    // desktop): the paste must bring it back.
    const qsizetype noneBefore = app_->log().count("No application in front");
    ASSERT_EQ(sway_->swaymsg({QStringLiteral("workspace"), QStringLiteral("2")}), 0);
    ASSERT_TRUE(lineStarting("unfocused"));
    ASSERT_TRUE(test::waitUntil([&] { return app_->log().count("No application in front") > noneBefore; }));
    bool moved = false;
    for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
        const QImage before = settledScreen(panel->frame);
        test::xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        moved = test::waitUntil([&] { return settledScreen(panel->frame) != before; }, 5000ms);
    }
    ASSERT_TRUE(moved);
    const auto pressed = std::chrono::steady_clock::now();
    test::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(test::waitUntil([&] { return !sidebarShown(); }, 20000ms));
    ASSERT_TRUE(lineStarting("focused")) << app_->log().right(3000).toStdString();
    const auto pasted = lineStarting("pasted");
    ASSERT_TRUE(pasted) << app_->log().right(3000).toStdString();
    std::fprintf(stderr, "sway paste Return -> text %lld ms\n", static_cast<long long>(test::since(pressed).count()));
    EXPECT_EQ(QByteArray::fromHex(pasted->mid(7)), clip);
    EXPECT_FALSE(app_->logged("Paste given up"));
}

// Last: the compositor is gone after it.
TEST_F(EndToEndWaylandTest, TheCompositorGoingAwayLeavesTheAppRunningAndCaptureGoesOnThroughX11) {
    sway_->kill();
    EXPECT_TRUE(test::waitUntil([&] { return app_->logged("Wayland clipboard connection lost"); }, 20000ms));
    ASSERT_TRUE(app_->isRunning());
    EXPECT_TRUE(copyAndWait("copied on X11 after the compositor went"));
}

// --- The sidebar from the compositor's key binding ---

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }

// How the compositor ran a bound command: its arguments and environment.
struct BoundRun {
    QStringList arguments;
    QHash<QString, QString> environment;
};

// sway without a GlobalShortcuts portal: the user binds the command in
// sway's configuration, as the README shows. sway runs a bound command as
// its own user with its own environment; as root the test's sway runs as
// another user, whose connection the application's channel refuses. So the
// `kavra` on sway's PATH stands in: it records how the binding ran it (in
// the session user's HOME), and the test then runs the real executable with
// those arguments and the session's variables from that record, as the
// application's own user, whose HOME and runtime folder stay its own.
class EndToEndWaylandBindingTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(test::hasProgram(QStringLiteral("wtype")))
            << "wtype is not installed: install the Debian package wtype";
        QString error;
        bus_ = test::AccessibilityBus::start(&error);
        ASSERT_TRUE(bus_) << error.toStdString();
        standIn_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kavra-binding-XXXXXX"));
        const QString script = standIn_->filePath(QStringLiteral("kavra"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write("#!/bin/sh\n"
                             "set -e\n"
                             "mkdir -p \"$HOME/bindings\"\n"
                             "record=\"$HOME/bindings/$$\"\n"
                             "mkdir \"$record.part\"\n"
                             "printf '%s\\0' \"$@\" >\"$record.part/arguments\"\n"
                             "env -0 >\"$record.part/environment\"\n"
                             "mv \"$record.part\" \"$record\"\n"),
                  0);
        file.close();
        // The session's user reaches and runs it.
        ASSERT_TRUE(QFile::setPermissions(standIn_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                                QFile::ExeGroup));
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        sway_ = test::SwaySession::start(
            &error, {QStringLiteral("bindsym Ctrl+Alt+v exec kavra --toggle-sidebar")},
            {QStringLiteral("PATH=%1:%2").arg(standIn_->path(), qEnvironmentVariable("PATH"))});
        ASSERT_TRUE(sway_) << error.toStdString();
        QHash<QString, QString> environment = bus_->environment();
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), sway_->waylandDisplay());
        startApp({.name = QStringLiteral("wayland-binding"), .environment = environment});
        target_ = std::make_unique<ChildProcess>();
        fieldFile_ = test::desktop().scratchPath() + QStringLiteral("/binding-field.txt");
        targetWindow_ = test::startHelperWindow(*target_, "kavra_textfieldwindow", {fieldFile_});
        ASSERT_FALSE(targetWindow_.isEmpty());
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        target_.reset();
        sway_.reset();
        standIn_.reset();
        bus_.reset();
    }

    // The records the stand-in made so far.
    static QStringList records() {
        // Those whose writing is over: not named ".part".
        return QDir(sway_->homeDir() + QStringLiteral("/bindings"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .filter(QRegularExpression(QStringLiteral("^[0-9]+$")));
    }

    // Presses the binding's keys on sway's virtual keyboard, as a user at
    // the keyboard would; how sway ran the bound command, none when it did
    // not within the time.
    static std::optional<BoundRun> pressBinding() {
        const QStringList before = records();
        ChildProcess wtype;
        if (!sway_->startClient(wtype, QStringLiteral("wtype"),
                                {QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("-M"),
                                 QStringLiteral("alt"), QStringLiteral("-k"), QStringLiteral("v"), QStringLiteral("-m"),
                                 QStringLiteral("alt"), QStringLiteral("-m"), QStringLiteral("ctrl")}) ||
            wtype.wait(10000ms) != 0)
            return std::nullopt;
        QString record;
        if (!waitUntil(
                [&] {
                    for (const QString& name : records())
                        if (!before.contains(name)) record = name;
                    return !record.isEmpty();
                },
                20000ms))
            return std::nullopt;
        const QString folder = sway_->homeDir() + QStringLiteral("/bindings/") + record;
        BoundRun run;
        for (const QByteArray& argument : test::fileContents(folder + QStringLiteral("/arguments")).split('\0'))
            if (!argument.isEmpty()) run.arguments << QString::fromLocal8Bit(argument);
        for (const QByteArray& entry : test::fileContents(folder + QStringLiteral("/environment")).split('\0')) {
            const qsizetype equals = entry.indexOf('=');
            if (equals > 0)
                run.environment.insert(QString::fromLocal8Bit(entry.left(equals)),
                                       QString::fromLocal8Bit(entry.mid(equals + 1)));
        }
        return run;
    }

    // Runs the real executable as the binding ran the stand-in: its
    // arguments, and the variables the compositor gives its commands (its
    // display, made absolute against the session user's runtime folder, its
    // socket, an activation token when it hands one out).
    static KavraAppRun::CommandRun runAsBound(const BoundRun& bound) {
        QStringList prefix{QStringLiteral("env")};
        for (const char* name :
             {"WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK", "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
            const QString key = QString::fromLatin1(name);
            if (!bound.environment.contains(key)) continue;
            QString value = bound.environment.value(key);
            if (key == QStringLiteral("WAYLAND_DISPLAY") && !value.startsWith(u'/'))
                value = bound.environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + u'/' + value;
            prefix << key + u'=' + value;
        }
        return app_->command(bound.arguments, 60000ms, prefix);
    }

    // The sidebar search field's text; none while no sidebar shows one.
    static std::optional<QString> sidebarSearchText() {
        if (!sidebarShown()) return std::nullopt;
        const auto field = test::findNode(bus_->showingNodes(app_->pid()), QStringLiteral("SidebarSearchField"));
        return field ? std::optional(field->text) : std::nullopt;
    }

    static inline std::unique_ptr<test::AccessibilityBus> bus_;
    static inline std::unique_ptr<QTemporaryDir> standIn_;
    static inline std::unique_ptr<test::SwaySession> sway_;
    static inline std::unique_ptr<ChildProcess> target_;
    static inline QString targetWindow_;
    static inline QString fieldFile_;
};

TEST_F(EndToEndWaylandBindingTest, TheBoundKeysOpenTheSidebarWithTheKeyboardAndCloseIt) {
    // No portal answers on this desktop: the hot key is the binding's.
    ASSERT_TRUE(waitUntil([] { return app_->logged("the hot key is left to the desktop's own key settings"); }));
    ASSERT_TRUE(test::activateWindow(targetWindow_));
    ASSERT_FALSE(sidebarShown());

    test::KeyboardGrabWatch grab(targetWindow_.toUInt());
    const std::optional<BoundRun> opening = pressBinding();
    ASSERT_TRUE(opening) << "sway did not run the bound command";
    EXPECT_EQ(opening->arguments, QStringList{QStringLiteral("--toggle-sidebar")});
    EXPECT_TRUE(opening->environment.value(QStringLiteral("SWAYSOCK")).startsWith(sway_->runtimeDir()));
    EXPECT_EQ(QDir(opening->environment.value(QStringLiteral("XDG_RUNTIME_DIR")))
                  .filePath(opening->environment.value(QStringLiteral("WAYLAND_DISPLAY"))),
              sway_->waylandDisplay());
    const KavraAppRun::CommandRun run = runAsBound(*opening);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // Shown and holding the keyboard: the window in front lost it to the grab.
    ASSERT_TRUE(waitUntil([&] { return sidebarShown() && grab.grabbedAway(); }, 10000ms));
    // Typing lands in its search field, none in the window in front.
    ASSERT_TRUE(waitUntil([] { return sidebarSearchText().has_value(); }, 60000ms));
    ASSERT_EQ(test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                             QStringLiteral("mulberry")}),
              0);
    std::optional<QString> search;
    EXPECT_TRUE(waitUntil(
        [&] {
            search = sidebarSearchText();
            return search == QStringLiteral("mulberry") || !test::fileContents(fieldFile_).isEmpty();
        },
        30000ms));
    EXPECT_EQ(search, QStringLiteral("mulberry"));
    EXPECT_TRUE(test::fileContents(fieldFile_).isEmpty()) << test::fileContents(fieldFile_).toStdString();

    // The same keys again close it.
    const std::optional<BoundRun> closing = pressBinding();
    ASSERT_TRUE(closing) << "sway did not run the bound command";
    EXPECT_EQ(closing->arguments, QStringList{QStringLiteral("--toggle-sidebar")});
    EXPECT_EQ(runAsBound(*closing).code, 0);
    EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
}

}  // namespace
}  // namespace kavra
