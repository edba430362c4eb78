// The paste queue against a real X server: the model on the X11 clipboard
// with its monitor collecting another client's copies, and the main window's
// panel handing them back one at a time.
#include "HostedModel.h"
#include "support/OnStore.h"

#include "Services/Storage/ClipStoring.h"
#include "Views/Components/PasteQueueView.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>

#include <thread>

namespace kavra {
namespace {

using namespace std::chrono_literals;

class PasteQueueDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::live);
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return model->monitor() != nullptr; }));
    }

    void TearDown() override {
        panel.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    template <typename F>
    auto onStore(F work) {
        return test::onStore(*model->store(), std::move(work));
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<PasteQueueView> panel;
};

TEST_F(PasteQueueDesktopTest, CopyNextHandsBackCollectedCopiesInOrderWithoutCapturingThemAgain) {
    panel = std::make_unique<PasteQueueView>(model->pasteQueueState(), model->captureControl(), model->preferences(),
                                             PasteQueuePlace::mainWindow);
    panel->show();
    model->modifyPasteQueue([](PasteQueue& queue) { queue.setCollecting(true); });

    // Each copy in the queue before the next: xclip claims the clipboard from
    // a background child, which a loaded machine may run after the next one's.
    const QByteArray texts[] = {"queued A", "queued B", "queued C"};
    for (qsizetype i = 0; i < qsizetype(std::size(texts)); ++i) {
        ASSERT_TRUE(test::xclipCopy(texts[i]));
        ASSERT_TRUE(test::waitUntil(
            [&] { return model->pasteQueue().entries.size() == i + 1 && model->pasteQueue().pendingCaptures == 0; }));
    }
    QList<ClipListItem> captured = onStore(
        [](ClipStoring& store) { return store.fetchRecentEvents(10, 0, ClipSortMode::lastCopy, ClipFilterMode::all); });
    ASSERT_EQ(captured.size(), 3);

    auto* next = panel->findChild<QPushButton*>(QStringLiteral("PasteQueueNextButton"));
    ASSERT_NE(next, nullptr);
    for (const QByteArray& text : texts) {
        ASSERT_TRUE(test::waitUntil([&] { return next->isEnabled(); })) << text.constData();
        next->click();
        ASSERT_TRUE(test::waitUntil([&] { return !model->isQueueOperationInFlight(); }));
        EXPECT_EQ(test::xclipPaste(QStringLiteral("UTF8_STRING")), text);
    }
    // The copy events come in the background; the monitor has had time to see our writes.
    test::waitUntil([] { return false; }, 500ms);

    const QList<ClipListItem> events = onStore(
        [](ClipStoring& store) { return store.fetchRecentEvents(20, 0, ClipSortMode::lastCopy, ClipFilterMode::all); });
    EXPECT_EQ(events.size(), 6);  // three captured copies and one copy event per use
    for (const ClipListItem& clip : captured) {
        const QList<ClipActivityLogItem> log =
            onStore([&](ClipStoring& store) { return store.fetchActivityLog(clip.contentId, 10); });
        EXPECT_EQ(log.size(), 2) << clip.displayTitle.toStdString();
        for (const ClipActivityLogItem& event : log) EXPECT_EQ(event.type, ClipEventType::copy);
    }
    EXPECT_EQ(model->pasteQueue().completedCount, 3);
    auto* complete = panel->findChild<QWidget*>(QStringLiteral("PasteQueueComplete"));
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(complete->isVisible());
    const QList<QLabel*> labels = complete->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* label) { return label->text() == QStringLiteral("Queue complete"); }));
}

}  // namespace
}  // namespace kavra
