// A store call made on the GUI thread aborts in test builds, naming the
// operation; the same call from another thread runs. Its own main: the
// guard only watches a process with a QGuiApplication.
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreTestSupport.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QGuiApplication>

#include <memory>
#include <thread>

namespace kavra::test {
namespace {

class StoreThreadGuardTest : public ::testing::Test {
protected:
    // Opening is store work too: done on a worker thread.
    void SetUp() override {
        offGuiThread([&] {
            store = std::make_unique<ClipStore>(dir.filePath(QStringLiteral("kavra.db")),
                                                dir.filePath(QStringLiteral("blobs")), plainVault());
        });
    }

    static void offGuiThread(const std::function<void()>& work) {
        std::thread worker(work);
        worker.join();
    }

    TempDir dir;
    std::unique_ptr<ClipStore> store;
};

TEST_F(StoreThreadGuardTest, AStoreCallOnTheGuiThreadAbortsNamingTheOperation) {
    ASSERT_TRUE(isStoreGuiThreadGuardArmed());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(store->fetchEvent(1), "Store operation on the GUI thread: .*fetchEvent");
    EXPECT_DEATH(store->fetchRecentEvents(10, 0, ClipSortMode::lastActivity, ClipFilterMode::all),
                 "GUI thread: .*fetchRecentEvents");
}

TEST_F(StoreThreadGuardTest, TheSameCallRunsOffTheGuiThreadAndWhenDisarmed) {
    offGuiThread([&] {
        const RecordCopyResult copy = store->recordCopy({.text = QStringLiteral("kept"), .createdAt = 1});
        EXPECT_TRUE(store->fetchEvent(copy.eventId));
    });
    setStoreGuiThreadGuardArmed(false);
    EXPECT_EQ(store->fetchRecentEvents(10, 0, ClipSortMode::lastActivity, ClipFilterMode::all).size(), 1);
    setStoreGuiThreadGuardArmed(true);
    // A call that start-up must wait for says so, for its own scope only.
    {
        const AllowStoreCallOnThisThread startupOpen;
        EXPECT_EQ(store->fetchRecentEvents(10, 0, ClipSortMode::lastActivity, ClipFilterMode::all).size(), 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(store->fetchEvent(1), "GUI thread: .*fetchEvent");
}

}  // namespace
}  // namespace kavra::test

int main(int argc, char** argv) {
    qputenv("KAVRA_STORE_GUI_THREAD_GUARD", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
