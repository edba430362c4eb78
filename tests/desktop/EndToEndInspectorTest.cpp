// The real application's pasteboard inspector on a real X server, opened
// from the main window's Debug menu with the pointer and keys as a user opens it and
// read as a screen reader reads it (its accessible tree over AT-SPI): an
// owner's text, HTML, PNG and binary targets in its order with their
// categories and xclip's sizes; looking captures nothing.
#include "EndToEndFixture.h"
#include "support/AccessibleTree.h"
#include "support/ImageBytes.h"

#include "ViewModels/PasteboardTypeEntry.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::AccessibleNode;
using test::ChildProcess;
using test::KavraAppRun;
using test::StoredEvent;
using test::waitUntil;
using test::xdotool;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class EndToEndInspectorTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        bus_ = test::AccessibilityBus::start(&error);
        ASSERT_TRUE(bus_) << error.toStdString();
        startApp({.name = QStringLiteral("inspector"), .environment = bus_->environment()});
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        bus_.reset();
    }

    static QList<AccessibleNode> shownNodes() { return bus_->showingNodes(app_->pid()); }

    static inline std::unique_ptr<test::AccessibilityBus> bus_;
};

TEST_F(EndToEndInspectorTest, TheDebugMenuShowsEveryTargetInTheOwnersOrderAndCapturesNothing) {
    QImage image(37, 23, QImage::Format_RGB32);
    image.fill(QColor(40, 160, 90));
    const QByteArray png = test::encodedImage(image);
    QByteArray binary;
    for (int i = 0; i < 300; ++i) binary.append(static_cast<char>(i % 256));
    const QString pngPath = test::desktop().scratchPath() + QStringLiteral("/inspected.png");
    const QString binaryPath = test::desktop().scratchPath() + QStringLiteral("/inspected.bin");
    ASSERT_TRUE(writeFile(pngPath, png));
    ASSERT_TRUE(writeFile(binaryPath, binary));

    struct Target {
        QString name;
        QString offer;
        QString category;
    };
    const QList<Target> targets{
        {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text:inspected in the debug menu"),
         QStringLiteral("Plain Text")},
        {QStringLiteral("UTF8_STRING"), QStringLiteral("text:inspected in the debug menu"),
         QStringLiteral("Plain Text")},
        {QStringLiteral("text/html"), QStringLiteral("text:<b>inspected</b> in the debug menu"),
         QStringLiteral("HTML")},
        {QStringLiteral("image/png"), QStringLiteral("file:") + pngPath, QStringLiteral("Image")},
        {QStringLiteral("application/x-kavra-binary"), QStringLiteral("file:") + binaryPath,
         QStringLiteral("Binary / Other")},
    };
    QStringList offers;
    for (const Target& target : targets) offers << target.name + u'=' + target.offer;
    const auto eventCount = [] { return history_->events().value_or(QList<StoredEvent>()).size(); };
    const qsizetype eventsAtStart = eventCount();
    ChildProcess owner = test::startClipboardOwner(offers);
    ASSERT_TRUE(owner.isRunning());
    // The owner's copy itself is captured (as its image); what follows must add nothing.
    ASSERT_TRUE(waitUntil([&] { return eventCount() > eventsAtStart; }, 10000ms));
    const qsizetype eventsBefore = eventCount();

    ASSERT_TRUE(test::activateWindow(KavraAppRun::mainWindowId()));
    std::optional<AccessibleNode> debug;
    ASSERT_TRUE(waitUntil([&] { return (debug = test::findNode(shownNodes(), QStringLiteral("Debug"))).has_value(); },
                          10000ms));
    // The menu is a popup, which the accessible tree leaves out: it is seen
    // over X, and its second item chosen with the keys.
    const qsizetype popupsBefore = test::viewableTopWindows().size();
    ASSERT_TRUE(test::click(*debug));
    ASSERT_TRUE(waitUntil([&] { return test::viewableTopWindows().size() > popupsBefore; }, 10000ms));
    ASSERT_EQ(
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}), 0);

    QList<AccessibleNode> nodes;
    ASSERT_TRUE(
        waitUntil([&] { return test::findNode(nodes = shownNodes(), QStringLiteral("5 types")).has_value(); }, 15000ms))
        << app_->log().right(3000).toStdString();
    EXPECT_TRUE(test::findNode(nodes, QStringLiteral("1 item")));
    EXPECT_TRUE(test::showsText(nodes, QStringLiteral("Change Count: ")));

    // Each row's header in order: its type, then its category and its size
    // before the next row's type.
    qsizetype at = 0;
    for (qsizetype row = 0; row < targets.size(); ++row) {
        const Target& target = targets[row];
        SCOPED_TRACE(target.name.toStdString());
        while (at < nodes.size() && nodes[at].name != target.name) ++at;
        ASSERT_LT(at, nodes.size()) << "not shown, or out of the owner's order";
        qsizetype next = at + 1;
        while (next < nodes.size() && (row + 1 == targets.size() || nodes[next].name != targets[row + 1].name)) ++next;
        const std::optional<QByteArray> read = test::xclipPaste(target.name);
        ASSERT_TRUE(read);
        const QString size = PasteboardTypeEntry::formattedSize(read->size());
        const QList<AccessibleNode> header = nodes.mid(at + 1, next - at - 1);
        EXPECT_TRUE(test::findNode(header, target.category)) << target.category.toStdString();
        EXPECT_TRUE(test::findNode(header, size)) << size.toStdString();
    }
    EXPECT_TRUE(test::findNode(nodes, QStringLiteral("37 x 23 px")));  // the PNG decoded

    // Looking captured nothing: the next copy is the one event more.
    ASSERT_TRUE(copyAndWait("a copy after the inspection"));
    EXPECT_EQ(eventCount(), eventsBefore + 1);
}

}  // namespace
}  // namespace kavra
