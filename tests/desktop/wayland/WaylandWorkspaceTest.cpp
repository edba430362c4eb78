// The application in front on Wayland against a headless sway: the activated
// toplevel's app id as a desktop entry, activating a toplevel, and a
// compositor that goes away.
#include "DesktopTestSupport.h"
#include "SwaySuite.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/Linux/Wayland/WaylandWorkspace.h"
#include "Platform/Linux/X11/X11Workspace.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kavra {
namespace {

using namespace std::chrono_literals;

// Each test builds its own WaylandWorkspace on the display of sway_, passing in the three members
// below. The X11 workspace is built from the same entry index and icon provider, so both
// workspaces draw on the same objects when they describe an application.
class WaylandWorkspaceTest : public test::SwaySuite {
protected:
    void SetUp() override {
        SwaySuite::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the setup here would carry on after a failed start.
        if (HasFatalFailure()) return;
        entries_ = std::make_shared<DesktopEntryIndex>(DesktopEntryAppIconProvider::defaultDataDirs());
        icons_ = std::make_shared<const DesktopEntryAppIconProvider>();
        x11_ = std::make_shared<X11Workspace>(entries_, icons_);
    }

    std::shared_ptr<DesktopEntryIndex> entries_;
    std::shared_ptr<const AppIconProviding> icons_;
    std::shared_ptr<X11Workspace> x11_;
};

TEST_F(WaylandWorkspaceTest, TheActivatedToplevelsAppIdIsTheFrontApplicationAsItsDesktopEntry) {
    if (!test::hasProgram(QStringLiteral("foot"))) GTEST_SKIP() << "foot is not installed (Debian package foot)";
    WaylandWorkspace workspace(x11_, entries_, icons_, sway_->waylandDisplay());
    ASSERT_TRUE(workspace.tracksToplevels());
    // Nothing in front yet: none, not a guess.
    EXPECT_FALSE(workspace.frontmostApplication());
    std::optional<RunningApplication> activated;
    // Connected before the client starts, so that its first activation cannot be missed.
    QObject::connect(&workspace, &Workspace::applicationActivated,
                     [&](const RunningApplication& app, PlatformClock::time_point) { activated = app; });
    test::ChildProcess foot;
    // The terminal runs sleep for 60 seconds to keep its window open while the checks run; the
    // test closes it earlier through stop().
    ASSERT_TRUE(
        sway_->startClient(foot, QStringLiteral("foot"),
                           {QStringLiteral("--log-level=error"), QStringLiteral("sleep"), QStringLiteral("60")}));
    // Has to be fatal: the lines below dereference the optional, which stays empty until the
    // signal arrives.
    ASSERT_TRUE(test::waitUntil([&] { return activated.has_value(); }));
    EXPECT_EQ(activated->bundleIdentifier, QStringLiteral("foot"));
    // The capital letter tells the two sources apart: the app id is "foot", while "Foot" is the
    // name from the desktop entry.
    EXPECT_EQ(activated->localizedName, QStringLiteral("Foot"));
    EXPECT_EQ(workspace.frontmostApplication(), activated);
    // An app id with no desktop entry keeps its own name.
    EXPECT_EQ(workspace.applicationForAppId(QStringLiteral("no.such.App")).bundleIdentifier,
              QStringLiteral("no.such.App"));
    // Its window closing leaves no application in front.
    foot.stop();
    EXPECT_TRUE(test::waitUntil([&] { return !workspace.frontmostApplication(); }));
}

TEST_F(WaylandWorkspaceTest, ActivatingAToplevelBehindBringsItToTheFront) {
    WaylandWorkspace workspace(x11_, entries_, icons_, sway_->waylandDisplay());
    ASSERT_TRUE(workspace.tracksToplevels());
    const auto startField = [&](test::ChildProcess& field, const QString& appId) {
        return sway_->startClient(field, test::helperPath("kavra_wayland_text_field"), {appId},
                                  test::ChildProcess::Output::captured);
    };
    // No application in front counts as no match, so this can be polled before any window is up.
    const auto inFront = [&](const QString& appId) {
        const auto front = workspace.frontmostApplication();
        return front && front->bundleIdentifier == appId;
    };
    test::ChildProcess behind, ahead;
    ASSERT_TRUE(startField(behind, QStringLiteral("kavra-field-behind")));
    ASSERT_TRUE(test::waitUntil([&] { return inFront(QStringLiteral("kavra-field-behind")); }));
    // Copied while this window is still in front. Once the second one starts,
    // frontmostApplication() describes that one instead, and the copy is what later names the
    // window to activate.
    const RunningApplication behindApp = *workspace.frontmostApplication();
    ASSERT_TRUE(startField(ahead, QStringLiteral("kavra-field-ahead")));
    ASSERT_TRUE(test::waitUntil([&] { return inFront(QStringLiteral("kavra-field-ahead")); }));
    const RunningApplication aheadApp = *workspace.frontmostApplication();
    EXPECT_FALSE(workspace.isActive(behindApp));
    EXPECT_TRUE(workspace.isActive(aheadApp));
    // Being behind and being terminated are separate states: a window that lost the front is still
    // running.
    EXPECT_FALSE(workspace.isTerminated(behindApp));

    // A true result only means that the request was made. The change of front arrives later, so it
    // is polled for.
    ASSERT_TRUE(workspace.activate(behindApp));
    EXPECT_TRUE(test::waitUntil([&] { return workspace.isActive(behindApp); }));
    EXPECT_TRUE(inFront(QStringLiteral("kavra-field-behind")));
    EXPECT_FALSE(workspace.isActive(aheadApp));
    // And back: the state follows each activation.
    ASSERT_TRUE(workspace.activate(aheadApp));
    EXPECT_TRUE(test::waitUntil([&] { return workspace.isActive(aheadApp); }));

    // A closed window is a terminated application, which cannot be activated.
    behind.stop();
    // The copy taken earlier still identifies the window after it has closed, which lets the
    // workspace answer for it.
    EXPECT_TRUE(test::waitUntil([&] { return workspace.isTerminated(behindApp); }));
    EXPECT_FALSE(workspace.activate(behindApp));
}

// Each toplevel is an application of its own (two windows of one program
// too), so another coming up is no longer taken for the one before; the one
// named as our X11 windows are (the compositor lists those by their class,
// our application's name) is ours.
TEST_F(WaylandWorkspaceTest, EachToplevelIsToldApartAndOursIsKnownAsOurs) {
    WaylandWorkspace workspace(x11_, entries_, icons_, sway_->waylandDisplay());
    ASSERT_TRUE(workspace.tracksToplevels());
    const auto startField = [&](test::ChildProcess& field, const QString& appId) {
        return sway_->startClient(field, test::helperPath("kavra_wayland_text_field"), {appId},
                                  test::ChildProcess::Output::captured);
    };
    // Polls until the front application has the app id and, if an earlier one is given, a
    // different windowKey. After the second "kavra-field" starts, the first may still be in front:
    // its id matches but its key equals that of before, so polling goes on until the second window
    // takes over.
    const auto frontOtherThan = [&](const QString& appId, std::optional<RunningApplication> before) {
        std::optional<RunningApplication> found;
        test::waitUntil([&] {
            found = workspace.frontmostApplication();
            return found && found->bundleIdentifier == appId && (!before || found->windowKey != before->windowKey);
        });
        return found;
    };
    const QString program = QStringLiteral("kavra-field");
    test::ChildProcess first, second, ours;
    ASSERT_TRUE(startField(first, program));
    const auto firstApp = frontOtherThan(program, std::nullopt);
    ASSERT_TRUE(firstApp);
    ASSERT_TRUE(startField(second, program));
    const auto secondApp = frontOtherThan(program, firstApp);
    ASSERT_TRUE(secondApp);
    // Both have the app id "kavra-field", so only the window can tell them apart.
    EXPECT_FALSE(Workspace::isSameApplication(*firstApp, *secondApp));
    // A fresh query for the same window must still compare as the same application.
    EXPECT_TRUE(Workspace::isSameApplication(*secondApp, *workspace.frontmostApplication()));
    EXPECT_FALSE(workspace.isOwn(*firstApp));
    EXPECT_FALSE(workspace.isOwn(*secondApp));

    const QString ourName = QCoreApplication::applicationName();
    // The name serves as the app id of the next window, and an empty one could not mark it as
    // ours.
    ASSERT_FALSE(ourName.isEmpty());
    ASSERT_TRUE(startField(ours, ourName));
    const auto ourApp = frontOtherThan(ourName, std::nullopt);
    ASSERT_TRUE(ourApp);
    EXPECT_TRUE(workspace.isOwn(*ourApp));
    EXPECT_FALSE(Workspace::isSameApplication(*ourApp, *secondApp));
}

TEST_F(WaylandWorkspaceTest, TheCompositorGoingAwayHandsTheFrontToTheX11Workspace) {
    // The compositor is killed below, so this test asks for one of its own. This comes before the
    // workspace is built, because the constructor takes its display from sway_.
    ASSERT_TRUE(useOwnSway());
    WaylandWorkspace workspace(x11_, entries_, icons_, sway_->waylandDisplay());
    // Without this, the wait after the kill could pass at once on a workspace that never tracked
    // anything.
    ASSERT_TRUE(workspace.tracksToplevels());
    sway_->kill();
    EXPECT_TRUE(test::waitUntil([&] { return !workspace.tracksToplevels(); }, 10000ms));
    // Compares with the very X11 workspace given to the constructor. Both sides may be empty,
    // which also counts as equal.
    EXPECT_EQ(workspace.frontmostApplication(), x11_->frontmostApplication());
}

}  // namespace
}  // namespace kavra
