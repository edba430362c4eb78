// The real application's main window on a real X server, driven with the
// keys as a user drives it and read as a screen reader reads it (its
// accessible tree over AT-SPI): a clip chosen with the arrow keys stays
// chosen when another application copies something and the rows slide down
// under it, and Return opens that clip's preview.
#include "EndToEndFixture.h"
#include "support/AccessibleTree.h"

#include <gtest/gtest.h>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::AccessibleNode;
using test::KavraAppRun;
using test::waitUntil;
using test::xdotool;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");
// Oldest first; none is part of another.
const QString kOldest = QStringLiteral("keyboard selection: the oldest clip");
const QString kChosen = QStringLiteral("sel stays here");
const QString kNewer = QStringLiteral("keyboard selection: a newer clip");
const QString kNewest = QStringLiteral("keyboard selection: the newest clip");
const QString kArriving = QStringLiteral("keyboard selection: copied meanwhile");

class EndToEndKeyboardSelectionTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        bus_ = test::AccessibilityBus::start(&error);
        ASSERT_TRUE(bus_) << error.toStdString();
        startApp({.name = QStringLiteral("keyboard-selection"), .environment = bus_->environment()});
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        bus_.reset();
    }

    // What our shown top-level window titled `title` holds; empty while none is shown.
    static QList<AccessibleNode> window(const QString& title) {
        QList<AccessibleNode> nodes;
        bool inside = false;
        for (const AccessibleNode& node : bus_->showingNodes(app_->pid())) {
            if (node.depth == 0) {
                if (inside) break;
                inside = node.name == title;
            }
            if (inside) nodes.append(node);
        }
        return nodes;
    }
    static bool showsEvery(const QList<AccessibleNode>& nodes, const QStringList& texts) {
        for (const QString& text : texts)
            if (!test::showsText(nodes, text)) return false;
        return true;
    }
    // The name of the main list's selected row; empty when no row is selected.
    static QString selectedRow() {
        for (const AccessibleNode& node : window(kTitle))
            if (node.role == QLatin1String("list item") && node.selected) return node.name;
        return {};
    }

    static inline std::unique_ptr<test::AccessibilityBus> bus_;
};

TEST_F(EndToEndKeyboardSelectionTest, AClipChosenWithTheKeysStaysChosenWhenAnotherApplicationCopies) {
    for (const QString& text : {kOldest, kChosen, kNewer, kNewest}) ASSERT_TRUE(copyAndWait(text.toUtf8()));
    ASSERT_TRUE(waitUntil([] { return showsEvery(window(kTitle), {kOldest, kChosen, kNewer, kNewest}); }, 30000ms));

    // From the search field the first Down enters the list at its first row:
    // the third Down lands on the third row, the chosen clip.
    ASSERT_TRUE(test::activateWindow(KavraAppRun::mainWindowId()));
    const std::optional<AccessibleNode> field = test::findNode(window(kTitle), QStringLiteral("SearchField"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(test::click(*field));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")}),
              0);
    ASSERT_TRUE(waitUntil([] { return selectedRow().contains(kChosen); }, 30000ms)) << selectedRow().toStdString();

    // Another application copies: a row comes in above, the rest slide down.
    ASSERT_TRUE(test::xclipCopy(kArriving.toUtf8()));
    ASSERT_TRUE(waitUntil([] { return test::showsText(window(kTitle), kArriving); }, 30000ms));
    EXPECT_TRUE(selectedRow().contains(kChosen)) << selectedRow().toStdString();

    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    QList<AccessibleNode> preview;
    ASSERT_TRUE(waitUntil(
        [&] {
            preview = window(QStringLiteral("Preview"));
            return test::showsText(preview, kChosen) || test::showsText(preview, kNewer);
        },
        30000ms))
        << "no preview of either clip";
    EXPECT_TRUE(test::showsText(preview, kChosen));
    EXPECT_FALSE(test::showsText(preview, kNewer));
}

}  // namespace
}  // namespace kavra
