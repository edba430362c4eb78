// The application on a Wayland desktop (a headless sway as the session's
// compositor, its own windows on the test's X server): copies of Wayland
// clients recorded with their source application, capture rules by app id,
// and the compositor going away under it.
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
                  .environment = {{QStringLiteral("WAYLAND_DISPLAY"), sway_->waylandDisplay()}}});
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

// Last: the compositor is gone after it.
TEST_F(EndToEndWaylandTest, TheCompositorGoingAwayLeavesTheAppRunningAndCaptureGoesOnThroughX11) {
    sway_->kill();
    EXPECT_TRUE(test::waitUntil([&] { return app_->logged("Wayland clipboard connection lost"); }, 20000ms));
    ASSERT_TRUE(app_->isRunning());
    EXPECT_TRUE(copyAndWait("copied on X11 after the compositor went"));
}

}  // namespace
}  // namespace kavra
