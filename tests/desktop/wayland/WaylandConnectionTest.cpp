// Our own Wayland connection against a headless sway: what its probe tells,
// its loop, and a compositor that goes away.
#include "DesktopTestSupport.h"
#include "SwaySuite.h"

#include "Platform/Linux/Wayland/WaylandConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#ifdef __SANITIZE_ADDRESS__
// A task handed to a loop thread must not outlive the caller's frame: frames
// that returned are watched, in every test of the Wayland lane's program.
// Options given in ASAN_OPTIONS still win.
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }
#endif

namespace kavra {
namespace {

using namespace std::chrono_literals;

using WaylandConnectionTest = test::SwaySuite;

TEST_F(WaylandConnectionTest, ProbeListsTheCompositorsGlobalsWithTheirVersions) {
    WaylandConnection connection(sway_->waylandDisplay());
    ASSERT_TRUE(connection.probe());
    EXPECT_TRUE(connection.offers("wl_seat"));
    // Debian 12's sway: wlroots' data control at version 2, its toplevel list at 3.
    EXPECT_EQ(connection.version("zwlr_data_control_manager_v1"), 2u);
    EXPECT_EQ(connection.version("zwlr_foreign_toplevel_manager_v1"), 3u);
    EXPECT_FALSE(connection.offers("no_such_global_v1"));
}

TEST_F(WaylandConnectionTest, ProbeIsFalseWithoutAReachableCompositor) {
    const QByteArray saved = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    // libwayland alone would try "wayland-0" in the runtime folder.
    EXPECT_FALSE(WaylandConnection().probe());
    EXPECT_FALSE(WaylandConnection(sway_->runtimeDir() + QStringLiteral("/no-such-socket")).probe());
    if (!saved.isEmpty()) qputenv("WAYLAND_DISPLAY", saved);
}

TEST_F(WaylandConnectionTest, LoopRunsTasksAndReportsTheCompositorsEndOnce) {
    ASSERT_TRUE(useOwnSway());
    WaylandConnection connection(sway_->waylandDisplay());
    ASSERT_TRUE(connection.probe());
    std::atomic<int> lost{0};
    connection.start([&](const QString&) { ++lost; });
    EXPECT_TRUE(connection.runAndWait([&] { EXPECT_TRUE(connection.isLoopThread()); }, 5000ms));
    sway_->kill();
    EXPECT_TRUE(test::waitUntil([&] { return lost.load() == 1 && !connection.isRunning(); }, 10000ms));
    EXPECT_FALSE(connection.post([] {}));
    EXPECT_EQ(lost.load(), 1);
}

TEST_F(WaylandConnectionTest, CancelledTimersLeaveTheLoopAndTheOthersStillRun) {
    WaylandConnection connection(sway_->waylandDisplay());
    ASSERT_TRUE(connection.probe());
    connection.start([](const QString&) {});
    std::atomic<bool> ran{false};
    std::size_t left = 99;
    EXPECT_TRUE(connection.runAndWait(
        [&] {
            const auto later = WaylandConnection::Clock::now() + 1h;
            for (int i = 0; i < 10000; ++i) connection.cancel(connection.at(later, [] { ADD_FAILURE(); }));
            connection.at(WaylandConnection::Clock::now() + 10ms, [&] { ran = true; });
            left = connection.timerCount();
        },
        5000ms));
    EXPECT_EQ(left, 1u);
    EXPECT_TRUE(test::waitUntil([&] { return ran.load(); }));
    EXPECT_TRUE(connection.runAndWait([&] { left = connection.timerCount(); }, 5000ms));
    EXPECT_EQ(left, 0u);
    connection.stop();
}

// A task that did not begin within the wait never runs later: it may refer
// to the caller's locals, gone by then.
TEST_F(WaylandConnectionTest, ATaskNotBegunWithinItsWaitNeverRuns) {
    WaylandConnection connection(sway_->waylandDisplay());
    ASSERT_TRUE(connection.probe());
    connection.start([](const QString&) {});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> busy{false};
    ASSERT_TRUE(connection.post([released, &busy] {
        busy = true;
        released.wait();
    }));
    ASSERT_TRUE(test::waitUntil([&] { return busy.load(); }));
    const auto late = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(connection.runAndWait([late] { *late = true; }, 50ms));
    release.set_value();
    // Posted after it: once this has run, it would have run before.
    EXPECT_TRUE(connection.runAndWait([] {}, 5000ms));
    EXPECT_FALSE(late->load());
    connection.stop();
}

}  // namespace
}  // namespace kavra
