// The preview in the main window's sheet: the preview's key filter sees each
// key before the main window's handler, so Space toggles the selected row on
// Details and closes the sheet on Preview, Escape closes it on both tabs, and
// a space typed into a text input of the sheet stays the input's. A file
// clip's actions go to the desktop the window was given.
#include "Views/MainWindowFixture.h"

#include "Views/Components/PreviewBodyView.h"
#include "Views/Components/PreviewDetailView.h"
#include "Views/Components/PreviewRichTypesView.h"
#include "fakes/FakeWorkspace.h"
#include "support/PumpEvents.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace kavra::test {
namespace {

// Adds what the sheet tests share: a stored clip with one rich type, a sheet opened and made
// active, and key presses that enter at the window.
class PreviewSheetTest : public MainWindowTest {
protected:
    // Records a clip on a pool thread and reads it back by its event id. The model must exist by
    // then, so a window or model is made first.
    ClipListItem seededItem() {
        std::optional<ClipListItem> item;
        QThreadPool::globalInstance()->start([&] {
            const RecordCopyResult result = model->store()->recordCopy(
                {.kind = ClipKind::textOnly,
                 .text = QStringLiteral("sheet text"),
                 .createdAt = 1'700'000'000'000,
                 .richTypes = QList<RichTypeInput>{
                     {.itemIndex = 0, .typeId = QStringLiteral("public.html"), .data = "<b>sheet</b>"}}});
            item = model->store()->fetchEvent(result.eventId);
        });
        // Waits until the pool is idle, so the job has ended before item is read and before the
        // locals it captured by reference go away.
        QThreadPool::globalInstance()->waitForDone();
        // If the event could not be read back the optional is empty, and value() throws instead of
        // passing on a blank clip.
        return item.value();
    }

    // Returns null when no sheet came up, so callers assert on the result before using it. The
    // window system may activate the sheet late, hence the wait; its outcome is not reported, so a
    // test that depends on the activation checks it itself.
    PreviewDetailView* openSheet(const ClipListItem& item) {
        content().setPreviewItem(item);
        PreviewDetailView* sheet = content().previewSheet();
        if (!sheet) return nullptr;
        sheet->activateWindow();
        pumpUntil([&] { return QApplication::activeWindow() == sheet; });
        return sheet;
    }

    // Sends the key to the native window and not to a widget, so that Qt routes it as it does a
    // real key and the filters meet it in their usual order. windowHandle() is null until the
    // native window exists, so the window has to be shown first.
    static void press(QWidget& window, int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
        settle();
    }
};

TEST_F(PreviewSheetTest, SpaceAndEscapeOnEachTab) {
    makeWindow();
    window->show();
    settle();
    const ClipListItem item = seededItem();
    const struct {
        PreviewTab tab;
        int key;
        bool closes;
    } cases[] = {
        {PreviewTab::preview, Qt::Key_Space, true},
        {PreviewTab::details, Qt::Key_Space, false},
        {PreviewTab::preview, Qt::Key_Escape, true},
        {PreviewTab::details, Qt::Key_Escape, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << int(c.tab) << " key " << std::hex << c.key);
        PreviewDetailView* sheet = openSheet(item);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(QApplication::activeWindow(), sheet);
        sheet->setSelectedTab(c.tab);
        if (c.tab == PreviewTab::details) {
            // The rich types load in their own time, and a Space sent before they are in would
            // find no row to toggle.
            ASSERT_TRUE(pumpUntil([&] { return sheet->richTypes() && !sheet->richTypes()->isLoading(); }));
        }
        press(*sheet, c.key, c.key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        // Asks for the sheet again, because after a closing key the local pointer may refer to a
        // deleted widget.
        EXPECT_EQ(content().previewSheet() == nullptr, c.closes);
        if (!c.closes) {
            // The seeded clip has a single rich type, so row 0 is the one that Space expands.
            EXPECT_EQ(sheet->richTypes()->expandedIndices(), QSet<int>{0});
            // Space left this sheet open, so it is closed by hand and the next round starts
            // without one.
            content().setPreviewItem(std::nullopt);
        }
        settle();
    }
}

TEST_F(PreviewSheetTest, ASpaceTypedIntoATextInputOfTheSheetStaysThere) {
    makeWindow();
    window->show();
    settle();
    PreviewDetailView* sheet = openSheet(seededItem());
    ASSERT_NE(sheet, nullptr);
    // A text input inside the preview, as the text preview's find field is.
    auto* field = new QLineEdit(sheet->body());
    // A child added to a parent that is already visible stays hidden until shown, and a hidden
    // widget cannot take the focus.
    field->show();
    field->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == field; }));
    // The text matters here: QLineEdit inserts the event's text, not its key code.
    press(*sheet, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_NE(content().previewSheet(), nullptr);
    EXPECT_EQ(field->text(), QStringLiteral(" "));
}

TEST_F(PreviewSheetTest, AFileClipIsRevealedOnTheWindowsDesktop) {
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Shared, so the test keeps its own hold on the desktop and can read the recorded actions
    // after the click.
    auto desktop = std::make_shared<FakeWorkspace>();
    // This window is built with its own options and not by makeWindow(), so the model passed to it
    // has to be made first.
    makeOpenPlainModel();
    window = std::make_unique<MainWindow>(
        *model,
        MainWindowOptions{.appearance = appearance, .actions = {}, .accessibility = nullptr, .workspace = desktop});
    window->show();
    settle();
    ClipListItem item;
    item.id = 7;
    item.isFile = true;
    item.isFullyHydrated = true;
    item.displayTitle = QStringLiteral("notes.txt");
    item.fileURL = QUrl::fromLocalFile(path);
    PreviewDetailView* sheet = openSheet(item);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->body(), nullptr);
    auto* reveal = sheet->body()->findChild<QPushButton*>(QStringLiteral("PreviewViewInFinder"));
    ASSERT_NE(reveal, nullptr);
    reveal->click();
    // Comparing the whole list also shows that one click caused one action and nothing else.
    EXPECT_EQ(desktop->fileActions, QStringList{QStringLiteral("reveal ") + path});
}

}  // namespace
}  // namespace kavra::test
