// The preview's copy button against a real X server: the main window's sheet
// copies its clip back to the X11 clipboard, records one more copy event and
// is not captured again.
#include "DesktopTestSupport.h"
#include "HostedModel.h"
#include "support/OnStore.h"

#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppModel.h"
#include "Views/Components/PreviewDetailView.h"

#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QThreadPool>
#include <QToolButton>

namespace kavra {
namespace {

using namespace std::chrono_literals;

class PreviewCopyDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::live);
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return model->monitor() != nullptr; }));
    }

    void TearDown() override {
        preview.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    template <typename F>
    auto onStore(F work) {
        return test::onStore(*model->store(), std::move(work));
    }
    QList<ClipListItem> recent() {
        return onStore([](ClipStoring& store) {
            return store.fetchRecentEvents(10, 0, ClipSortMode::lastCopy, ClipFilterMode::all);
        });
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<PreviewDetailView> preview;
};

TEST_F(PreviewCopyDesktopTest, CopyInTheSheetPutsTheTextOnTheClipboardAndRecordsOneCopyOnly) {
    ASSERT_TRUE(test::xclipCopy("previewed words"));
    ASSERT_TRUE(test::waitUntil([&] { return recent().size() == 1; }, 10000ms));
    const ClipListItem item = recent().first();
    ASSERT_TRUE(test::xclipCopy("something else"));
    ASSERT_TRUE(test::waitUntil([&] { return recent().size() == 2; }, 10000ms));
    const auto events = [&] {
        return onStore([&](ClipStoring& store) { return store.fetchActivityLog(item.contentId, 50).size(); });
    };
    const qsizetype before = events();
    const qsizetype allBefore = recent().size();

    preview = std::make_unique<PreviewDetailView>(*model, item, PreviewPresentationOrigin::main, false, [] {});
    preview->show();
    auto* copy = preview->findChild<QToolButton*>(QStringLiteral("PreviewCopyButton"));
    ASSERT_NE(copy, nullptr);
    copy->click();
    ASSERT_TRUE(test::waitUntil([&] { return preview->isCopyFlashing(); }, 10000ms));
    EXPECT_EQ(test::xclipPaste(QStringLiteral("UTF8_STRING")), QByteArray("previewed words"));
    ASSERT_TRUE(test::waitUntil([&] { return events() == before + 1; }, 20000ms));
    // Let the monitor see the write; it takes nothing in.
    test::waitUntil([] { return false; }, 500ms);
    // The one event is the copy back's own; a capture of the write would add another.
    EXPECT_EQ(events(), before + 1);
    EXPECT_EQ(recent().size(), allBefore + 1);
}

// With a window of ours in front, a copy by a client with no window of its
// own (xclip) has no known source; text copied in the preview is ours.
TEST_F(PreviewCopyDesktopTest, WithThePreviewInFrontOnlyTextCopiedInItIsCreditedToUs) {
    ASSERT_TRUE(test::xclipCopy("words to copy from the preview"));
    ASSERT_TRUE(test::waitUntil([&] { return recent().size() == 1; }, 10000ms));
    const ClipListItem item = recent().first();
    preview = std::make_unique<PreviewDetailView>(*model, item, PreviewPresentationOrigin::main, false, [] {});
    preview->show();
    ASSERT_TRUE(test::activateWindow(QString::number(preview->window()->winId())));
    Workspace& workspace = *test::hostedDesktop().workspace;
    std::optional<RunningApplication> ours;
    ASSERT_TRUE(test::waitUntil([&] {
        ours = workspace.frontmostApplication();
        return ours && workspace.isOwn(*ours);
    }));

    ASSERT_TRUE(test::xclipCopy("copied by xclip meanwhile"));
    ASSERT_TRUE(test::waitUntil([&] { return recent().size() == 2; }, 10000ms));
    const ClipListItem windowless = recent().first();
    EXPECT_EQ(windowless.textContent, QStringLiteral("copied by xclip meanwhile"));
    EXPECT_FALSE(windowless.appBundle) << windowless.appBundle->toStdString();
    EXPECT_FALSE(windowless.appName) << windowless.appName->toStdString();

    auto* text = preview->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    const QString words = text->toPlainText();
    const qsizetype at = words.indexOf(QStringLiteral("copy from"));
    ASSERT_GE(at, 0) << words.toStdString();
    QTextCursor selection = text->textCursor();
    selection.setPosition(static_cast<int>(at));
    selection.setPosition(static_cast<int>(at + 9), QTextCursor::KeepAnchor);
    text->setTextCursor(selection);
    text->copy();
    ASSERT_TRUE(test::waitUntil([&] { return recent().size() == 3; }, 10000ms));
    const ClipListItem copied = recent().first();
    EXPECT_EQ(copied.textContent, QStringLiteral("copy from"));
    EXPECT_EQ(copied.appName, ours->localizedName);
    EXPECT_EQ(copied.appBundle, ours->bundleIdentifier);
}

}  // namespace
}  // namespace kavra
