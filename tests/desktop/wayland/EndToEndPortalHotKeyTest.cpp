// The real application on a Wayland desktop with a GlobalShortcuts portal (a
// headless sway as the session's compositor, our fake portal on a private
// session bus, the application's windows on the test's X server): the
// shortcut bound at start, the portal's activation toggling the sidebar with
// the keyboard in it, and the portal going away and coming back.
#include "EndToEndFixture.h"
#include "Platform/Linux/Portals/PortalBus.h"
#include "SwaySession.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::waitUntil;
using test::xdotool;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");
const QByteArray kFallBack = "GlobalShortcuts portal:";

bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }

class EndToEndPortalHotKeyTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        sway_ = test::SwaySession::start(&error);
        ASSERT_TRUE(sway_) << error.toStdString();
        portal_ = test::PortalBus::start({}, &error);
        ASSERT_TRUE(portal_) << error.toStdString();
        target_ = std::make_unique<ChildProcess>();
        fieldFile_ = test::desktop().scratchPath() + QStringLiteral("/field.txt");
        targetWindow_ = test::startHelperWindow(*target_, "kavra_textfieldwindow", {fieldFile_});
        ASSERT_FALSE(targetWindow_.isEmpty());
        // The desktop tests' dead bus address gives way to the portal's bus.
        startApp({.name = QStringLiteral("portal"),
                  .environment = {{QStringLiteral("WAYLAND_DISPLAY"), sway_->waylandDisplay()},
                                  {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), portal_->address()}}},
                 test::KavraAppRun::Wait::forWindow);
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        target_.reset();
        portal_.reset();
        sway_.reset();
    }
    void SetUp() override {
        EndToEndFixture::SetUp();
        ASSERT_FALSE(sidebarShown());
    }
    void TearDown() override {
        EndToEndFixture::TearDown();
        if (HasFailure()) std::fprintf(stderr, "--- portal calls ---\n%s\n", qPrintable(portal_->calls().join(u'\n')));
        for (int escape = 0; escape < 3 && sidebarShown(); ++escape) {
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            waitUntil([] { return !sidebarShown(); }, 5000ms);
        }
    }

    static void activate() {
        portal_->control(QStringLiteral("Activate"), {QStringLiteral("open-sidebar"), QString()});
    }
    // The target in front with an empty field, then the portal's activation;
    // true once the sidebar is shown and holds the keyboard.
    static bool activateOverTheTarget() {
        if (!test::activateWindow(targetWindow_) ||
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) != 0 ||
            !waitUntil([] { return test::fileContents(fieldFile_).isEmpty(); }))
            return false;
        test::KeyboardGrabWatch grab(targetWindow_.toUInt());
        activate();
        return waitUntil([&] { return sidebarShown() && grab.grabbedAway(); }, 10000ms);
    }

    static inline std::unique_ptr<test::SwaySession> sway_;
    static inline std::unique_ptr<test::PortalBus> portal_;
    static inline std::unique_ptr<ChildProcess> target_;
    static inline QString fieldFile_;
    static inline QString targetWindow_;
};

TEST_F(EndToEndPortalHotKeyTest, TheShortcutIsBoundAtStartWithTheHotKeyAsTheWish) {
    ASSERT_TRUE(portal_->waitForCall(QStringLiteral("BindShortcuts open-sidebar"), 60000));
    const QStringList calls = portal_->calls();
    EXPECT_EQ(calls.filter(QStringLiteral("CreateSession")).size(), 1) << calls.join(u'\n').toStdString();
    EXPECT_EQ(
        calls.filter(QStringLiteral("GlobalShortcuts.BindShortcuts")),
        QStringList{QStringLiteral("GlobalShortcuts.BindShortcuts open-sidebar \"Open the sidebar\" CTRL+ALT+v")});
    // The bind at start has no window of ours to name.
    EXPECT_EQ(calls.filter(QStringLiteral("parent_window of BindShortcuts")),
              QStringList{QStringLiteral("parent_window of BindShortcuts: ")});
    EXPECT_FALSE(app_->logged(kFallBack));
}

// Keys typed reach the sidebar's search field, not the window that was in
// front. A key the main thread does not take up within the keyboard's answer
// time passes on to the window in front (on a loaded machine, now and then):
// the turn is then made again.
TEST_F(EndToEndPortalHotKeyTest, TheActivationOpensTheSidebarWithTheKeyboardAndASecondClosesIt) {
    ASSERT_TRUE(portal_->waitForCall(QStringLiteral("BindShortcuts open-sidebar"), 60000));
    bool typedIntoTheSidebar = false;
    for (int attempt = 0; attempt < 3 && !typedIntoTheSidebar; ++attempt) {
        ASSERT_TRUE(activateOverTheTarget()) << portal_->calls().join(u'\n').toStdString();
        const auto panel = test::viewableWindow(kTitle, test::WindowRole::tool);
        ASSERT_TRUE(panel);
        const QImage before = settledScreen(panel->frame);
        ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                           QStringLiteral("no such clip")}),
                  0);
        waitUntil([&] { return !test::fileContents(fieldFile_).isEmpty() || settledScreen(panel->frame) != before; },
                  10000ms);
        typedIntoTheSidebar = test::fileContents(fieldFile_).isEmpty() && settledScreen(panel->frame) != before;
        if (!typedIntoTheSidebar) {
            activate();
            ASSERT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
        }
    }
    EXPECT_TRUE(typedIntoTheSidebar) << "field: " << test::fileContents(fieldFile_).toStdString();
    activate();
    EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
    EXPECT_TRUE(app_->isRunning());
}

// Last: the portal is stopped and started again.
TEST_F(EndToEndPortalHotKeyTest, ThePortalGoingAwayLeavesTheCommandAndItsReturnBindsAgain) {
    ASSERT_TRUE(portal_->waitForCall(QStringLiteral("BindShortcuts open-sidebar"), 60000));
    portal_->stopPortal();
    ASSERT_TRUE(waitUntil([] { return app_->logged(kFallBack); }, 20000ms));
    EXPECT_TRUE(app_->logged("GlobalShortcuts portal: the portal went away"));
    ASSERT_TRUE(app_->isRunning());
    // The desktop's key settings run the command meanwhile.
    const test::KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_TRUE(waitUntil(sidebarShown, 10000ms));
    ASSERT_EQ(app_->command({QStringLiteral("--toggle-sidebar")}).code, 0);
    ASSERT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));

    QString error;
    ASSERT_TRUE(portal_->startPortal({}, &error)) << error.toStdString();
    ASSERT_TRUE(portal_->waitForCall(QStringLiteral("BindShortcuts open-sidebar"), 20000));
    activate();
    EXPECT_TRUE(waitUntil(sidebarShown, 10000ms));
    EXPECT_EQ(app_->log().count(kFallBack), 1);
}

}  // namespace
}  // namespace kavra
