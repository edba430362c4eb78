// The application on a Wayland desktop (a headless sway as the session's
// compositor, its own windows on the test's X server): copies of Wayland
// clients recorded with their source application, capture rules by app id,
// a paste from the sidebar into a native Wayland window, and the compositor
// going away under it.
#include "EndToEndFixture.h"
#include "SwaySession.h"

#include "Models/SensitiveContentHandling.h"

#include <QJsonObject>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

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
    test::xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(test::waitUntil([&] { return !sidebarShown(); }, 20000ms));
    ASSERT_TRUE(lineStarting("focused")) << app_->log().right(3000).toStdString();
    const auto pasted = lineStarting("pasted");
    ASSERT_TRUE(pasted) << app_->log().right(3000).toStdString();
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

}  // namespace
}  // namespace kavra
