// The real application's deletion of a clip from the main window, with the
// pointer as a user deletes one (the delete actions' toggle, then the row's
// delete button): once the application has been idle for a moment no file of
// the history holds a byte of the clip's text, nor after a SIGTERM quit, the
// next launch and its quit.
#include "EndToEndFixture.h"
#include "support/AccessibleTree.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::AccessibleNode;
using test::waitUntil;
using test::xdotool;

class EndToEndDeletionTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        bus_ = test::AccessibilityBus::start(&error);
        ASSERT_TRUE(bus_) << error.toStdString();
        startApp(options());
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        bus_.reset();
    }
    static test::KavraAppRun::Options options() {
        return {.name = QStringLiteral("deletion"), .environment = bus_->environment()};
    }

    // How often `text` occurs in the history's files (the database, its log
    // and its shared memory), read as bytes, as grep -c -a counts lines.
    static int occurrences(const QByteArray& text) {
        int found = 0;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile file(app_->databasePath() + QLatin1String(suffix));
            if (file.open(QIODevice::ReadOnly)) found += int(file.readAll().count(text));
        }
        return found;
    }

    static QList<AccessibleNode> shownNodes() { return bus_->showingNodes(app_->pid()); }

    // The main window's row that shows `text`, and the button named `name`
    // inside it, once shown.
    static std::optional<AccessibleNode> rowShowing(const QList<AccessibleNode>& nodes, const QString& text) {
        for (const AccessibleNode& node : nodes)
            if (node.name.contains(text) && !node.extents.isEmpty() && node.role != QLatin1String("push button"))
                return node;
        return std::nullopt;
    }
    static std::optional<AccessibleNode> buttonIn(const QList<AccessibleNode>& nodes, const QRect& row,
                                                  const QString& name) {
        for (const AccessibleNode& node : nodes)
            if (node.name == name && row.contains(node.extents.center())) return node;
        return std::nullopt;
    }

    static inline std::unique_ptr<test::AccessibilityBus> bus_;
};

TEST_F(EndToEndDeletionTest, ADeletedClipLeavesNoByteInTheHistoryFilesOnceIdleAndAfterAQuitAndTheNextLaunch) {
    const QByteArray needle = "needle 5c1e9b0a deleted from the main window";
    ASSERT_TRUE(copyAndWait("filler one before"));
    ASSERT_TRUE(copyAndWait(needle));
    ASSERT_TRUE(copyAndWait("filler two after"));
    ASSERT_GT(occurrences(needle), 0);

    // The delete actions' toggle, then the row's delete button, which shows
    // while the pointer is over the row.
    ASSERT_TRUE(test::activateWindow(test::KavraAppRun::mainWindowId()));
    std::optional<AccessibleNode> toggle;
    ASSERT_TRUE(
        waitUntil([&] { return (toggle = test::findNode(shownNodes(), QStringLiteral("Delete Actions"))).has_value(); },
                  15000ms));
    ASSERT_TRUE(test::click(*toggle));
    std::optional<AccessibleNode> remove;
    const bool shown = waitUntil(
        [&] {
            const QList<AccessibleNode> nodes = shownNodes();
            const std::optional<AccessibleNode> row = rowShowing(nodes, QString::fromUtf8(needle));
            if (!row) return false;
            remove = buttonIn(nodes, row->extents, QStringLiteral("Delete Clip"));
            if (!remove)
                xdotool({QStringLiteral("mousemove"), QString::number(row->extents.center().x()),
                         QString::number(row->extents.center().y())});
            return remove.has_value();
        },
        15000ms);
    if (!shown)
        for (const AccessibleNode& node : shownNodes())
            std::fprintf(stderr, "  %s \"%s\" %d,%d %dx%d\n", qPrintable(node.role), qPrintable(node.name),
                         node.extents.x(), node.extents.y(), node.extents.width(), node.extents.height());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(test::click(*remove));
    ASSERT_TRUE(waitUntil([&] { return !history_->lastCopyOf(needle); }, 15000ms));
    ASSERT_TRUE(history_->lastCopyOf("filler one before"));
    ASSERT_TRUE(history_->lastCopyOf("filler two after"));

    // Idle: the log is cut and the file overwrote the rows.
    const auto deleted = std::chrono::steady_clock::now();
    const bool gone = waitUntil([&] { return occurrences(needle) == 0; }, 30000ms);
    std::printf(
        "needle left after the deletion: %d, %lld ms after it\n", occurrences(needle),
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - deleted).count()));
    EXPECT_TRUE(gone);

    EXPECT_EQ(app_->quit(), 0);
    EXPECT_EQ(occurrences(needle), 0) << "after the quit";
    ASSERT_NO_FATAL_FAILURE(startApp(options()));
    EXPECT_EQ(occurrences(needle), 0) << "after the next launch";
    EXPECT_TRUE(history_->lastCopyOf("filler two after"));
    EXPECT_EQ(app_->quit(), 0);
    EXPECT_EQ(occurrences(needle), 0) << "after the second quit";
    EXPECT_TRUE(history_->isIntact());
}

}  // namespace
}  // namespace kavra
