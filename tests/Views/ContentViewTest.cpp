/*
 * Drives the main window from the model's flags, messages and store and checks what it then shows:
 * which screen and transition, which row holds the keyboard or the hover, and how banner, toast
 * and empty state come and go. Clips are mostly seeded before the window is made, so that its
 * first load finds them. Tests then act through the model, clicks, or keys sent to a window's
 * handle. Timers move with clock->advance while background loads need pumpUntil, so many waits do
 * both.
 */
#include "Views/MainWindowFixture.h"

#include "Models/LanguageManager.h"
#include "Platform/PasteboardItem.h"
#include "Platform/PasteboardTypeMap.h"
#include "Platform/UserDefaults.h"
#include "Services/Storage/ClipStore.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/ClipRowFactory.h"
#include "Views/Components/FadingPicture.h"
#include "Views/Components/HistoryListView.h"
#include "Views/Components/PreviewDetailView.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TransientErrorToast.h"
#include "Views/Components/UnlockView.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/ScreenTransition.h"
#include "Views/Theming.h"
#include "support/PumpEvents.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace kavra::test {
namespace {

using namespace std::chrono_literals;

// One row of the screen table: the five flags in the order in which the test sets them, then the
// screen they must give and the object name of that screen's widget.
struct ScreenCase {
    const char* name;
    bool onboarding, modePicker, unlocked, migrating, passwordPrompt;
    ContentScreen expected;
    const char* pageName;
};

class ContentViewScreens : public MainWindowTest {
protected:
    // The window shown and active over a plain history of `count` clips.
    bool showWindowWithClips(int count) {
        // Clip i is stamped 1000 + i, and the list shows the newest first: with four clips, row 0
        // is "clip 3" and row 3 is "clip 0".
        return showWindowOver(count, [count](ClipStore& store) {
            for (int i = 0; i < count; ++i)
                store.recordCopy(RecordCopyRequest{.text = QStringLiteral("clip %1").arg(i), .createdAt = 1'000 + i});
        });
    }
    // The same over the `count` clips that `fill` records.
    bool showWindowOver(int count, const std::function<void(ClipStore&)>& fill) {
        {
            // The permission to call the store on this thread and the seeding store itself both
            // end with this block, before the window is made. Nothing of the seeding is left open
            // beside the model's own store.
            const AllowStoreCallOnThisThread seeding;
            SecurityModeManager::set(SecurityMode::plain);
            ClipStore store(databasePath(SecurityMode::plain),
                            QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName),
                            std::make_shared<PlainEncryptionManager>());
            fill(store);
        }
        makeWindow();
        mainWindowVisible = true;
        window->show();
        window->activateWindow();
        // The count is of rows shown, not of copies recorded: repeats fold, so 30 copies can be 16
        // rows. The wait needs both the rows and the active window, since keys and focus in the
        // tests depend on the latter; false means that the wait ran out, so callers assert the
        // result.
        return pumpUntil([&] {
            clock->advance(50ms);
            return model->mainResults().searchResults().size() == count && window->isActiveWindow();
        });
    }
};

// The table holds the order of precedence. Onboarding wins over the picker, and the picker over
// the rest, even with the other three flags set. Below them the lock decides: unlocked gives the
// history, or the hold while migrating; locked gives the notice if the password prompt is open,
// even while migrating, and the unlock screen otherwise.
TEST_F(ContentViewScreens, TheFlagsChooseOneOfSixScreensAndEachKeepsTheMinimumSize) {
    const ScreenCase cases[] = {
        {"onboarding", true, false, false, false, false, ContentScreen::onboarding, "OnboardingView"},
        {"onboarding before the picker", true, true, true, false, false, ContentScreen::onboarding, "OnboardingView"},
        {"mode picker", false, true, true, true, true, ContentScreen::modePicker, "ModePickerView"},
        {"migration hold", false, false, true, true, false, ContentScreen::migrationHold, "MigrationHoldView"},
        {"main content", false, false, true, false, true, ContentScreen::mainContent, "MainContent"},
        {"password prompt notice", false, false, false, true, true, ContentScreen::passwordPromptNotice,
         "PasswordPromptNotice"},
        {"unlock", false, false, false, false, false, ContentScreen::unlock, "UnlockView"},
        {"locked while migrating", false, false, false, true, false, ContentScreen::unlock, "UnlockView"},
    };
    makeWindow();
    window->show();
    // One window serves the whole table, so a case also starts from the screen and the small size
    // that the case before it left.
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        model->setShowOnboarding(c.onboarding);
        model->setShowModePicker(c.modePicker);
        model->setUnlocked(c.unlocked);
        model->setMigrating(c.migrating);
        model->setPasswordPromptPresented(c.passwordPrompt);
        settle();
        EXPECT_EQ(content().currentScreen(), c.expected);
        EXPECT_EQ(content().currentScreenWidget()->objectName(), QString::fromLatin1(c.pageName));
        // A window given less (a tiling compositor's tile) keeps its content
        // whole, which scrolls.
        window->resize(400, 300);
        settle();
        EXPECT_EQ(window->size(), QSize(400, 300));
        // The window really is 400x300 while the content inside keeps at least 960x720; the
        // difference is what the two scroll bars are there for.
        EXPECT_GE(content().width(), 960);
        EXPECT_GE(content().height(), 720);
        auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("MainContentScroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    }
}

// The checks follow the setters without a settle: the flags have to reach the screen and the
// unlock view's inputs before the setters return, not in a later turn of the event loop.
TEST_F(ContentViewScreens, TheUnlockScreenGetsTheMigrationStateAndCountAndCompletingOnboardingShowsThePicker) {
    makeWindow();
    model->setUnlocked(false);
    model->setMigrationTotal(42);
    model->setMigrating(true);
    ASSERT_EQ(content().currentScreen(), ContentScreen::unlock);
    QWidget* unlock = content().currentScreenWidget();
    auto* unlockView = qobject_cast<UnlockView*>(unlock);
    ASSERT_NE(unlockView, nullptr);
    EXPECT_TRUE(unlockView->inputs().isMigrating);
    EXPECT_EQ(unlockView->inputs().migrationCount, 42);

    // Both flags are set, and onboarding covers the picker. Completing it takes away its own flag
    // alone, so the picker below comes up at the click.
    model->setShowModePicker(true);
    model->setShowOnboarding(true);
    ASSERT_EQ(content().currentScreen(), ContentScreen::onboarding);
    find<QAbstractButton>(QStringLiteral("OnboardingCompleteButton"))->click();
    EXPECT_EQ(content().currentScreen(), ContentScreen::modePicker);
}

// A screen has one style, used both ways: the unlock screen moves at the bottom, the history at
// the trailing edge, the picker fades and the notice has none. The removal style is that of the
// screen going and the insertion style that of the screen coming, so unlocking gives moveBottom,
// then moveTrailing.
TEST_F(ContentViewScreens, OnlyThePickerAndLockFlagsAnimateEachScreenByItsOwnTransition) {
    using S = ScreenTransitionStyle;
    struct Flags {
        bool onboarding, modePicker, unlocked, migrating, passwordPrompt;
    };
    struct Case {
        const char* name;
        Flags from, to;
        bool animates;
        S removal, insertion;
    };
    // From and to differ in a single flag in each row, so applying the second set makes one change
    // of screen. For rows that do not animate, the two styles are placeholders and are not
    // compared.
    const Case cases[] = {
        {"unlocking",
         {false, false, false, false, false},
         {false, false, true, false, false},
         true,
         S::moveBottom,
         S::moveTrailing},
        {"locking with the prompt open",
         {false, false, true, false, true},
         {false, false, false, false, true},
         true,
         S::moveTrailing,
         S::none},
        {"the picker opens",
         {false, false, true, false, false},
         {false, true, true, false, false},
         true,
         S::moveTrailing,
         S::fade},
        {"the picker closes",
         {false, true, true, false, false},
         {false, false, true, false, false},
         true,
         S::fade,
         S::moveTrailing},
        {"the notice gives way to the history",
         {false, false, false, false, true},
         {false, false, true, false, true},
         true,
         S::none,
         S::moveTrailing},
        {"a migration starts: not animated",
         {false, false, true, false, false},
         {false, false, true, true, false},
         false,
         S::none,
         S::none},
        {"onboarding completes: not animated",
         {true, true, true, false, false},
         {false, true, true, false, false},
         false,
         S::none,
         S::none},
        {"the prompt opens while locked: not animated",
         {false, false, false, false, false},
         {false, false, false, false, true},
         false,
         S::none,
         S::none},
    };
    makeWindow();
    window->show();
    const auto apply = [&](const Flags& flags) {
        model->setShowOnboarding(flags.onboarding);
        model->setShowModePicker(flags.modePicker);
        model->setUnlocked(flags.unlocked);
        model->setMigrating(flags.migrating);
        model->setPasswordPromptPresented(flags.passwordPrompt);
    };
    ScreenTransition& transition = content().screenTransition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apply(c.from);
        // Getting to the starting flags may itself have begun a transition. It is ended here, and
        // the settle puts the change under test into a turn of its own; changes in one turn are
        // taken together and would start from the earlier screen.
        transition.finish();
        settle();
        const ContentScreen before = content().currentScreen();
        apply(c.to);
        ASSERT_NE(content().currentScreen(), before);
        EXPECT_EQ(content().currentScreenWidget()->isVisible(), true) << "the new screen is in place at once";
        // Checked straight after the setters: an animated change must already be running and one
        // that is not animated must not have begun.
        EXPECT_EQ(transition.isRunning(), c.animates);
        if (c.animates) {
            EXPECT_EQ(transition.removal(), c.removal);
            EXPECT_EQ(transition.insertion(), c.insertion);
            // The transition is drawn exactly over the place of the new screen, which is already
            // laid out below it.
            EXPECT_EQ(transition.geometry(), content().currentScreenWidget()->geometry());
        }
        transition.finish();
        EXPECT_FALSE(transition.isVisible());
    }

    // A window not on screen switches at once.
    model->setUnlocked(true);
    transition.finish();
    window->hide();
    model->setUnlocked(false);
    EXPECT_EQ(content().currentScreen(), ContentScreen::passwordPromptNotice);
    EXPECT_FALSE(transition.isRunning());
}

// The walkthrough's end clears its flag and then raises the picker's: the
// picker's fade starts from the walkthrough, whose own fade takes it away,
// not from the screen the first flag alone would show. A later change in
// another turn starts from what is on screen.
TEST_F(ContentViewScreens, TheWalkthroughsEndFadesIntoThePickerFromTheWalkthrough) {
    makeWindow();
    window->show();
    model->setUnlocked(true);
    model->setShowOnboarding(true);
    settle();
    ASSERT_EQ(content().currentScreen(), ContentScreen::onboarding);
    ScreenTransition& transition = content().screenTransition();
    transition.finish();

    // Both setters run in one turn, with no settle between them. The first alone would uncover the
    // history; the transition has to skip that screen and take the walkthrough as the one that
    // leaves.
    model->setShowOnboarding(false);
    model->setShowModePicker(true);
    EXPECT_EQ(content().currentScreen(), ContentScreen::modePicker);
    ASSERT_TRUE(transition.isRunning());
    EXPECT_EQ(transition.removal(), ScreenTransitionStyle::fade);
    EXPECT_EQ(transition.insertion(), ScreenTransitionStyle::fade);
    transition.finish();

    // With the picker closed, the migration hold is on screen; the end of the migration then swaps
    // it for the history without a transition. Locking in a later turn must therefore remove the
    // history, with moveTrailing, and neither the hold nor the picker.
    model->setMigrating(true);  // at once: the picker still covers it
    model->setShowModePicker(false);
    settle();
    model->setMigrating(false);  // at once, in its own turn
    settle();
    model->setUnlocked(false);
    ASSERT_TRUE(transition.isRunning());
    EXPECT_EQ(transition.removal(), ScreenTransitionStyle::moveTrailing);
    transition.finish();
}

// Three ways for a transition to end are kept apart here: cut off by a change that does not
// animate, replaced by a later animated one, and running out with no call to finish().
TEST_F(ContentViewScreens, ATransitionRunsOutOnItsOwnAndAQuickSecondChangeEndsTheFirst) {
    makeWindow();
    window->show();
    settle();
    model->setUnlocked(false);
    ScreenTransition& transition = content().screenTransition();
    ASSERT_TRUE(transition.isRunning());
    model->setPasswordPromptPresented(true);  // not animated: the running one is ended
    EXPECT_EQ(content().currentScreen(), ContentScreen::passwordPromptNotice);
    EXPECT_FALSE(transition.isRunning());
    // Back to the unlock screen without animation, then on to the history with one: a fresh
    // transition, not a rest of the one cut off above.
    model->setPasswordPromptPresented(false);
    model->setUnlocked(true);
    ASSERT_TRUE(transition.isRunning());
    // Turns the event loop without moving the manual clock, until the transition has ended by
    // itself.
    test::pumpUntil([&] { return !transition.isRunning(); });
    EXPECT_FALSE(transition.isRunning());
    EXPECT_FALSE(transition.isVisible());
    EXPECT_EQ(content().currentScreen(), ContentScreen::mainContent);
}

TEST_F(ContentViewScreens, TheKeyMonitorIsInstalledOnceWhileShownAndKeysStopReachingItAfterHiding) {
    makeWindow();
    int handled = 0;
    // The handler just counts: a second monitor left in place would show as two calls for one key
    // press.
    content().setKeyEventHandler([&](QKeyEvent*) {
        ++handled;
        return false;
    });
    const auto pressKey = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // Sent to the window's handle, the QWindow, and not to a widget, so that the key takes the
        // way of a real key press through Qt and passes the monitor.
        QCoreApplication::sendEvent(window->windowHandle(), &press);
    };
    window->show();
    settle();
    ASSERT_TRUE(content().isKeyMonitorInstalled());
    // Showing again without hiding must not stack a second monitor.
    content().hide();
    content().show();
    window->show();
    settle();
    pressKey();
    EXPECT_EQ(handled, 1);

    window->hide();
    settle();
    EXPECT_FALSE(content().isKeyMonitorInstalled());
    // The handle outlives the hiding, so a key can still be sent to it. The count staying at 1
    // shows that the monitor is really off, beyond what its own flag says.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QCoreApplication::sendEvent(window->windowHandle(), &press);
    EXPECT_EQ(handled, 1);
}

// With no surface visible, a request to refresh loads nothing and marks the main list stale.
// Showing the window has to make up for it once and clear the mark; showing it again, with the
// mark gone, must not load a second time.
TEST_F(ContentViewScreens, AStaleMainListIsRefreshedOnceWhenTheWindowAppears) {
    makeOpenPlainModel();
    // The start's own load ends first: a refresh that finds one in flight signals nothing.
    ASSERT_TRUE(pumpUntil([&] { return !model->mainResults().isLoadingRecents(); }));
    // Set before the refresh is asked for: with the window taken as visible, the model would load
    // at once and nothing would become stale.
    mainWindowVisible = false;
    model->refreshRecentResultsForActiveSurfaces();
    ASSERT_TRUE(model->mainResultsStale());
    makeWindow();
    // Refreshes begun: the list's loading turning on.
    int refreshes = 0;
    // The signal comes when loading starts and when it ends; counting just the turns to true gives
    // one per refresh.
    QObject::connect(&model->mainResults(), &ResultsController::isLoadingRecentsChanged, [&] {
        if (model->mainResults().isLoadingRecents()) ++refreshes;
    });
    window->show();
    // The window's appearance reaches the model through its events: the
    // refresh may begin a few turns later.
    ASSERT_TRUE(pumpUntil([&] { return refreshes > 0 && !model->mainResults().isLoadingRecents(); }));
    EXPECT_FALSE(model->mainResultsStale());
    window->hide();
    window->show();
    settle();
    // Waits for a load that the second showing might have begun, so that it would be counted
    // before the check.
    ASSERT_TRUE(pumpUntil([&] { return !model->mainResults().isLoadingRecents(); }));
    EXPECT_EQ(refreshes, 1);
}

TEST_F(ContentViewScreens, ALanguageChangeRebuildsTheViewWithTheNewTextsAndFreshViewState) {
    makeWindow();
    window->show();
    // Three pieces of view state that live in the content view and not in the model. None of them
    // may survive the rebuild, whereas the window and the model do.
    content().setDeleteUnlocked(true);
    content().setSelectedIndex(3);
    ClipListItem item;
    item.id = 7;
    item.displayTitle = QStringLiteral("A clip");
    content().setPreviewItem(item);
    settle();
    ASSERT_NE(content().previewSheet(), nullptr);
    // Kept for comparing addresses alone; after the rebuild it must not be dereferenced.
    ContentView* before = &content();

    LanguageManager::shared().setLanguage(AppLanguage::japanese);
    settle();
    EXPECT_NE(&content(), before);
    EXPECT_FALSE(content().deleteUnlocked());
    EXPECT_FALSE(content().selectedIndex().has_value());
    EXPECT_FALSE(content().previewItem().has_value());
    EXPECT_EQ(content().previewSheet(), nullptr);
    EXPECT_EQ(find<QToolButton>(QStringLiteral("SettingsButton"))->toolTip(), QStringLiteral("設定を開く"));
    // The new content view came up inside a window already on screen, so it must have installed
    // its monitor without the window being shown again.
    EXPECT_TRUE(content().isKeyMonitorInstalled());
    // The manager is shared by the whole process: going back to English shows a second rebuild and
    // also keeps Japanese texts out of the tests that run later.
    LanguageManager::shared().setLanguage(AppLanguage::english);
    settle();
    EXPECT_EQ(find<QToolButton>(QStringLiteral("SettingsButton"))->toolTip(), QStringLiteral("Open Settings"));
}

TEST_F(ContentViewScreens, ARebuildWhileTheSearchFieldHoldsTheFocusLeavesTheHalfGoneFieldAlone) {
    // The focus moves as the old field's edit goes; the navigation's focus
    // watch must not call into the field then (the sanitizer stops on it).
    makeWindow();
    window->show();
    window->activateWindow();
    settle();
    auto* field = content().findChild<SearchFieldWithModeView*>();
    ASSERT_NE(field, nullptr);
    field->focusField();
    settle();
    // Without the focus really in the field the test would prove nothing, since no focus would
    // move as the old field goes.
    ASSERT_TRUE(field->isFieldFocused());

    LanguageManager::shared().setLanguage(AppLanguage::japanese);
    settle();
    LanguageManager::shared().setLanguage(AppLanguage::english);
    settle();
    // The proof is in getting here without a crash or a sanitizer stop. The lookup adds that the
    // rebuilt view has a search field again.
    EXPECT_NE(content().findChild<SearchFieldWithModeView*>(), nullptr);
}

// Space opens the preview sheet, Escape closes it, Down goes on: the main
// window coming back to the front must give the keyboard back to the list at
// the row it was on, not to the search field.
TEST_F(ContentViewScreens, ClosingThePreviewKeepsTheKeyboardOnTheRowItWasOn) {
    ASSERT_TRUE(showWindowWithClips(4));
    // Takes the target because the preview sheet is a window of its own: its keys go to its own
    // handle, not to the main window's.
    const auto press = [](QWidget* target, Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target->windowHandle(), &event);
    };
    auto* field = content().findChild<SearchFieldWithModeView*>();
    ASSERT_NE(field, nullptr);
    field->focusField();
    settle();
    ASSERT_TRUE(field->isFieldFocused());
    press(window.get(), Qt::Key_Down);  // to the list, row 0
    press(window.get(), Qt::Key_Down);
    ASSERT_EQ(content().selectedIndex(), 1);

    // The selection starts at row 1. A round opens and closes the preview there and goes one row
    // down, to 2 and then to 3, so the second round starts from what the first one restored. Row 3
    // is the last of the four.
    for (const int expectedRow : {2, 3}) {
        SCOPED_TRACE(expectedRow);
        press(window.get(), Qt::Key_Space);
        PreviewDetailView* sheet = content().previewSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->activateWindow();
        // The sheet must have become the active window first; otherwise the main window would have
        // nothing to come back from and the focus would not be put to the test.
        ASSERT_TRUE(pumpUntil([&] { return sheet->isActiveWindow(); }));
        press(sheet, Qt::Key_Escape);
        ASSERT_EQ(content().previewSheet(), nullptr);
        // As the window manager does when the sheet goes.
        window->activateWindow();
        ASSERT_TRUE(pumpUntil([&] { return window->isActiveWindow(); }));
        settle();
        // Asked after the settle, as a handover of the focus to the search field could come a turn
        // after the activation.
        EXPECT_FALSE(field->isFieldFocused());
        press(window.get(), Qt::Key_Down);
        EXPECT_EQ(content().selectedIndex(), expectedRow);
    }
}

// A copy arriving while a row is chosen with the keys slides the rows down:
// the highlight and Return stay with the chosen clip.
TEST_F(ContentViewScreens, ANewCopyLeavesTheKeyboardSelectionOnTheChosenClip) {
    ASSERT_TRUE(showWindowWithClips(4));
    const auto press = [this](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    };
    auto* field = content().findChild<SearchFieldWithModeView*>();
    ASSERT_NE(field, nullptr);
    field->focusField();
    settle();
    for (int i = 0; i < 3; ++i) press(Qt::Key_Down);
    ResultsController& results = model->mainResults();
    ASSERT_EQ(content().selectedIndex(), 2);
    // The selection is followed by the clip's id, as its row number is about to change. Three
    // presses of Down from the field stand on row 2, as the first one selects row 0.
    const qint64 chosen = results.searchResults().at(2).id;

    // The copy is recorded away from the GUI thread, and the refresh below then brings it into the
    // list. Its time, 2000, is later than the seeded 1000 to 1003, so it becomes row 0 and moves
    // the chosen clip from row 2 to row 3.
    offGuiThread([&] {
        model->store()->recordCopy(RecordCopyRequest{.text = QStringLiteral("a later copy"), .createdAt = 2'000});
    });
    results.refreshRecentResults();
    ASSERT_TRUE(pumpUntil([&] { return results.searchResults().size() == 5; }));
    settle();
    EXPECT_EQ(content().selectedIndex(), 3);
    auto* list = content().findChild<HistoryListView*>();
    ASSERT_NE(list, nullptr);
    // Goes through the five rows, so that a highlight left behind on row 2 would fail as well as
    // one missing on row 3.
    for (int row = 0; row < 5; ++row) EXPECT_EQ(list->rowConfiguration(row).isSelected, row == 3) << row;
    press(Qt::Key_Return);
    ASSERT_TRUE(content().previewItem().has_value());
    EXPECT_EQ(content().previewItem()->id, chosen);
}

// Gives a different colour for each shade: 0 is (0, 255, 100) and 15 is (150, 105, 100). Shades
// from 0 to 25 keep the channels within 0 to 255; the caller uses 0 to 15.
QByteArray picturePng(int shade) {
    QImage picture(64, 40, QImage::Format_RGB32);
    picture.fill(QColor(10 * shade, 255 - 10 * shade, 100));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// "text 1" to "text 5", oldest first, an image between each two, then twelve
// more images: 21 clips.
void recordTextsAmongImages(ClipStore& store) {
    // Times go up by one with each record, so the order of the calls is the order of the history.
    // Newest first, rows 0 to 11 are images, then "text 5" is row 12, "text 4" row 14 and "text 3"
    // row 16, with an image between them. Under the Text filter "text 3" is row 2.
    qint64 at = 1'000;
    int shade = 0;
    const auto image = [&] {
        store.recordCopy(
            RecordCopyRequest{.kind = ClipKind::imageOnly, .imageData = picturePng(shade++), .createdAt = at++});
    };
    // Four images come between the five texts. The count of shades then goes on from 4 to 16
    // below, which makes the twelve on top and 5 + 16 = 21 clips in all.
    for (int t = 1; t <= 5; ++t) {
        if (t > 1) image();
        store.recordCopy(RecordCopyRequest{.text = QStringLiteral("text %1").arg(t), .createdAt = at++});
    }
    while (shade < 16) image();
}

// "clip 0" to "clip 14", then fifteen copies of one text: 16 rows folded.
void recordRepeatsAboveClips(ClipStore& store) {
    // Folded, row 0 is the repeated text and rows 1 to 3 are "clip 14", "clip 13" and "clip 12".
    // Unfolded, the repeats take rows 0 to 14 and "clip 12" stands in row 17.
    for (int i = 0; i < 15; ++i)
        store.recordCopy(RecordCopyRequest{.text = QStringLiteral("clip %1").arg(i), .createdAt = 1'000 + i});
    for (int i = 0; i < 15; ++i)
        store.recordCopy(RecordCopyRequest{.text = QStringLiteral("the same text"), .createdAt = 2'000 + i});
}

enum class History {
    thirtyTexts,       // "clip 0" to "clip 29"
    textsAmongImages,  // under the Text filter at first
    repeatsAbove,
};
// What is done to the list once a row is chosen. The first four bring in newly loaded rows; unfold
// shows the rows already there without folding.
enum class Reload { allFilter, deleteSelected, oneCopy, copiesOneByOne, unfold };

// The start (history and number of Down presses), the reload, and what must then hold of the
// highlight and of the scroll position.
struct ReloadCase {
    const char* name;
    History history;
    int downs;  // from the search field, whose first Down selects row 0
    Reload reload;
    std::optional<QString> highlighted;  // none: no row highlighted
    bool atTop;                          // the list stands at its top
    bool keepsItsPlace;                  // the highlighted row stands where the chosen one stood
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the bytes of the struct.
void PrintTo(const ReloadCase& c, std::ostream* os) { *os << c.name; }

class ReloadSelection : public ContentViewScreens, public ::testing::WithParamInterface<ReloadCase> {};

// A reload (a filter pill, a delete, copies coming in) keeps the chosen clip
// and leaves its row on screen, or leaves no row highlighted and the list at
// its top; Return opens a row on screen.
TEST_P(ReloadSelection, TheHighlightedRowIsOnScreenOrThereIsNone) {
    const ReloadCase& c = GetParam();
    // The number given is the count of rows to wait for: 30 texts, 5 texts and 16 images, or 15
    // clips and one folded row.
    switch (c.history) {
        case History::thirtyTexts: ASSERT_TRUE(showWindowWithClips(30)); break;
        case History::textsAmongImages: ASSERT_TRUE(showWindowOver(21, recordTextsAmongImages)); break;
        case History::repeatsAbove: ASSERT_TRUE(showWindowOver(16, recordRepeatsAboveClips)); break;
    }
    ResultsController& results = model->mainResults();
    auto* list = content().findChild<HistoryListView*>();
    auto* field = content().findChild<SearchFieldWithModeView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(field, nullptr);
    const auto press = [this](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    };
    // Runs an action and waits for the load it causes. The token is read before the action, so
    // that a quick load is not missed, and it must have grown with no load still running. The
    // clock moves along, since a load may wait for a timer.
    const auto reloaded = [&](const std::function<void()>& act) {
        const qint64 before = results.resultsResetToken();
        act();
        const bool done = pumpUntil([&] {
            clock->advance(50ms);
            return results.resultsResetToken() > before && !results.isLoadingRecents();
        });
        settle();
        return done;
    };
    // The row's rectangle in the coordinates of the viewport, so it changes with scrolling as well
    // as with the row's place in the list.
    const auto rect = [list](int row) { return list->visualRect(list->listModel().index(row)); };
    // A row counts as on screen if its middle is within the viewport: up to half of it may be cut
    // off at an edge. A negative row is not on screen.
    const auto onScreen = [&](int row) {
        const int middle = rect(row).center().y();
        return row >= 0 && middle >= 0 && middle < list->viewport()->height();
    };
    const auto title = [&](int row) { return results.searchResults().at(row).displayTitle; };
    int copies = 0;
    // Braces evaluate from left to right, so the counter goes up in the text before the time uses
    // it: the first is "copy 1" at 5001. That is later than the seeded times, so a copy goes to
    // row 0.
    const auto copy = [&] {
        offGuiThread([&] {
            model->store()->recordCopy(
                RecordCopyRequest{.text = QStringLiteral("copy %1").arg(++copies), .createdAt = 5'000 + copies});
        });
        return reloaded([&] { results.refreshRecentResults(); });
    };

    // The filter is set before the keys are pressed, so that the presses count rows among the
    // texts alone.
    if (c.history == History::textsAmongImages) {
        ASSERT_TRUE(reloaded([&] { results.setFilterMode(ClipFilterMode::text); }));
    }
    field->focusField();
    settle();
    // With 21 presses the selection is on row 20, as the first one selects row 0; of thirty texts
    // that is "clip 9".
    for (int i = 0; i < c.downs; ++i) press(Qt::Key_Down);
    clock->advance(1s);  // the glide to the selection ends
    settle();
    ASSERT_TRUE(content().selectedIndex().has_value());
    const int chosenRow = static_cast<int>(*content().selectedIndex());
    ASSERT_TRUE(onScreen(chosenRow));
    // Remembered as a height in the viewport, not as a scroll value: rows coming in above change
    // the scroll value even when the row keeps its place on screen.
    const int chosenTop = rect(chosenRow).top();

    switch (c.reload) {
        case Reload::allFilter: ASSERT_TRUE(reloaded([&] { results.setFilterMode(ClipFilterMode::all); })); break;
        case Reload::deleteSelected:
            // Deletes the chosen clip itself, "clip 9" in row 20. The clip below, "clip 8", moves
            // up into that row and takes over the highlight at the same height.
            ASSERT_TRUE(reloaded([&] { model->deleteClip(results.searchResults().at(chosenRow)); }));
            break;
        case Reload::oneCopy: ASSERT_TRUE(copy()); break;
        case Reload::copiesOneByOne:
            // Each copy is loaded before the next is made, so the list goes through 21 reloads.
            // The chosen clip goes from row 2 to row 23, off the screen of a list that stays at
            // its top, and the highlight is then given up.
            for (int i = 0; i < 21; ++i) {
                ASSERT_TRUE(copy());
            }
            break;
        case Reload::unfold:
            // This goes without the token: the switch is followed by a settle alone. Fourteen more
            // rows appear above the chosen clip, which has to stay at the same height on screen.
            results.setDedupeAdjacentEnabled(false);
            settle();
            break;
    }
    saveScreenshot(window->grab(), QStringLiteral("reload-selection-") + QString::fromUtf8(c.name));
    // Collected over the whole list and not just the visible part, so that a highlight on a row
    // out of sight is found too.
    QList<int> highlighted;
    for (int row = 0; row < list->listModel().rowCount(); ++row)
        if (list->rowConfiguration(row).isSelected) highlighted.append(row);
    if (c.highlighted) {
        ASSERT_EQ(highlighted.size(), 1);
        EXPECT_EQ(title(highlighted.first()), *c.highlighted);
        EXPECT_TRUE(onScreen(highlighted.first()))
            << "row " << highlighted.first() << " at " << rect(highlighted.first()).top();
        if (c.keepsItsPlace) {
            // Compared with the top measured before the reload. After a delete this is another
            // clip, the one that moved up, at the height of the deleted one.
            EXPECT_EQ(rect(highlighted.first()).top(), chosenTop);
        }
    } else {
        EXPECT_TRUE(highlighted.isEmpty()) << "row " << highlighted.first();
    }
    // The check goes both ways: a case that expects the top fails if the list scrolled, and one
    // that does not expect it fails if the list jumped up there.
    EXPECT_EQ(list->verticalScrollBar()->value() == 0, c.atTop);

    press(Qt::Key_Return);
    ASSERT_TRUE(content().previewItem().has_value());
    // Looks up the row of the clip that Return opened. With no row highlighted, that has to be the
    // clip of row 0, whose title is the fallback below.
    const int opened = list->listModel().rowOf(content().previewItem()->id);
    EXPECT_TRUE(onScreen(opened)) << "row " << opened;
    EXPECT_EQ(content().previewItem()->displayTitle, c.highlighted.value_or(title(0)));
}

// The titles follow from the rows. Three presses stand on row 2: "text 3" among the texts, "clip
// 27" among thirty clips. Four presses stand on row 3, "clip 12" below the folded repeats.
// Twenty-one stand on row 20, "clip 9". The names become parts of the test names, so they may hold
// letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(Cases, ReloadSelection,
                         ::testing::Values(ReloadCase{"FilterChangeWithTheClipFarDown", History::textsAmongImages, 3,
                                                      Reload::allFilter, QStringLiteral("text 3"), false, true},
                                           ReloadCase{"DeleteFarDown", History::thirtyTexts, 21, Reload::deleteSelected,
                                                      QStringLiteral("clip 8"), false, true},
                                           ReloadCase{"CopyWhileScrolledDown", History::thirtyTexts, 21,
                                                      Reload::oneCopy, QStringLiteral("clip 9"), false, true},
                                           ReloadCase{"CopyAtTheTop", History::thirtyTexts, 3, Reload::oneCopy,
                                                      QStringLiteral("clip 27"), true, false},
                                           ReloadCase{"CopiesPushingTheClipOffAtTheTop", History::thirtyTexts, 3,
                                                      Reload::copiesOneByOne, std::nullopt, true, false},
                                           ReloadCase{"UnfoldingRepeatsAboveTheClip", History::repeatsAbove, 4,
                                                      Reload::unfold, QStringLiteral("clip 12"), false, true}),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.name); });

// A row's queue button adds its clip and opens the queue's panels, as every
// way of adding to the queue does.
TEST_F(ContentViewScreens, QueuingFromARowExpandsTheQueuePanel) {
    ASSERT_TRUE(showWindowWithClips(3));
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        // Folded up again for each row, so that the second addition has to open the panel by
        // itself and does not find it open from the first.
        model->setPasteQueueExpanded(false);
        const ClipListItem item = model->mainResults().searchResults().at(row);
        // Calls the row's action directly, without a click on the button: what is tested is what
        // the shared set of row actions does to the model.
        ClipRowFactory::standardActions(item, model->mainResults(), *model, {}).onAddToQueue();
        settle();
        EXPECT_EQ(model->pasteQueue().entries.size(), row + 1);
        EXPECT_TRUE(model->isPasteQueueExpanded());
    }
}

// The preview sheet carries the preview's title and stays whole on the
// screen, wherever the main window stands.
TEST_F(ContentViewScreens, ThePreviewSheetIsTitledAndStaysOnTheScreen) {
    makeWindow();
    window->show();
    settle();
    const QRect area = window->screen()->availableGeometry();
    ClipListItem image;
    image.id = 9;
    image.hasImage = true;
    image.displayTitle = QStringLiteral("(image)");
    // The second place puts the window's top left corner 100 points from the bottom right of the
    // free area. Most of the window is then off the screen, and a sheet placed by the window alone
    // would be too.
    for (const QPoint corner : {area.topLeft(), QPoint(area.right() - 100, area.bottom() - 100)}) {
        SCOPED_TRACE(testing::Message() << corner.x() << "," << corner.y());
        window->move(corner);
        settle();
        content().setPreviewItem(image);
        settle();
        PreviewDetailView* sheet = content().previewSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Preview"));
        // The frame with the window manager's decoration, so that the title bar has to be on the
        // screen as well.
        const QRect frame = sheet->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " in " << area.width() << "x" << area.height();
        // Closes the sheet, so that the next place gets one newly opened and newly positioned.
        content().setPreviewItem(std::nullopt);
        settle();
    }
}

TEST_F(ContentViewScreens, TheNextMainWindowStandsWhereTheLastOneWas) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A size above the 960x720 that the content needs, so that the frame can come back unchanged.
    const QRect placed(area.x() + 30, area.y() + 20, 980, 730);
    makeWindow();
    window->show();
    settle();
    window->setGeometry(placed);
    settle();
    window->hide();  // before the save timer: the hide writes it
    // The frame is stored as one string: left, top, width and height, with spaces between them.
    EXPECT_EQ(UserDefaults::standard().stringValue(MainWindow::frameDefaultsKey),
              QStringLiteral("%1 %2 980 730").arg(placed.x()).arg(placed.y()));
    window.reset();
    makeWindow();
    EXPECT_EQ(window->geometry(), placed);

    // A frame a tile gave it, narrower than the content, opens wide enough
    // for the content elsewhere.
    UserDefaults::standard().setString(MainWindow::frameDefaultsKey,
                                       QStringLiteral("%1 %2 640 775").arg(placed.x()).arg(placed.y()));
    window.reset();
    makeWindow();
    // The width of 640 is raised to the 960 that the content needs. The height of 775 is above the
    // needed 720 and stays, and so does the place.
    EXPECT_EQ(window->geometry(), QRect(placed.topLeft(), QSize(960, 775)));

    // A frame that no screen shows any more, or a damaged one, is not taken.
    for (const char* saved : {"5000 5000 1000 800", "30 20 wide", ""}) {
        SCOPED_TRACE(saved);
        UserDefaults::standard().setString(MainWindow::frameDefaultsKey, QString::fromLatin1(saved));
        window.reset();
        makeWindow();
        // Where the window opens instead is left to the system. The checks just rule out two
        // places: the one off the screen and the one used before.
        EXPECT_NE(window->geometry().topLeft(), QPoint(5000, 5000));
        // On a screen whose free area begins at 0,0 this place is 30,20, so a frame read as far as
        // its second number and then accepted would be caught here.
        EXPECT_NE(window->geometry().topLeft(), placed.topLeft());
    }
}

// --- Toolbar ---

TEST_F(ContentViewScreens, TheToolbarFlipsDeleteActionsAndAsksTheShellForTheSettings) {
    makeWindow();
    auto* toggle = find<QToolButton>(QStringLiteral("DeleteActionsToggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Show delete actions"));
    // Turned into an image now, because the same button gets another icon at the click; the pixels
    // are compared then.
    const QImage offIcon = toggle->icon().pixmap(18).toImage();
    toggle->click();
    EXPECT_TRUE(content().deleteUnlocked());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Hide delete actions"));
    EXPECT_NE(toggle->icon().pixmap(18).toImage(), offIcon);
    EXPECT_EQ(toggle->objectName(), QStringLiteral("DeleteActionsToggle"));
    // The filter bar is bound to the same switch.
    EXPECT_EQ(find<QToolButton>(QStringLiteral("SidebarDeleteToggle"))->toolTip(),
              QStringLiteral("Hide delete actions"));

    // The toolbar asks the shell for the general tab, the shortcut for the tab last selected.
    find<QToolButton>(QStringLiteral("SettingsButton"))->click();
    // Triggers the action itself and not its shortcut, so the test needs no keyboard focus. An
    // empty value in the list below stands for a request that names no tab.
    window->findChild<QAction*>(QStringLiteral("OpenSettingsAction"))->trigger();
    EXPECT_EQ(settingsShown, (QList<std::optional<SettingsTab>>{SettingsTab::general, std::nullopt}));

    find<QToolButton>(QStringLiteral("OnboardingButton"))->click();
    // The walkthrough opened from the toolbar is marked as a reopened one in the model, apart from
    // the flag that shows it.
    EXPECT_TRUE(model->isOnboardingReopen());
    EXPECT_EQ(content().currentScreen(), ContentScreen::onboarding);
}

// --- Banner ---

class ErrorBanner : public MainWindowTest {
protected:
    QWidget* banner() { return find(QStringLiteral("MainErrorBannerInset")); }
    // Asks for the banner's own hidden state. isVisible() would also be false whenever the window
    // is not shown, and one of the tests below never shows it.
    bool shown() { return !banner()->isHidden(); }
};

// From the start: "first" at 0 s and "second" at 5 s. At 10 s the eight seconds of "first" are
// over, yet "second" stands. Setting "second" again changes nothing, so it goes at 13 s, eight
// seconds after it came.
TEST_F(ErrorBanner, ANewMessageRestartsTheEightSecondsAndTheSameTextDoesNot) {
    makeWindow();
    window->show();
    model->setErrorMessage(QStringLiteral("first"));
    clock->advance(5s);
    model->setErrorMessage(QStringLiteral("second"));
    clock->advance(5s);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("second"));
    model->setErrorMessage(QStringLiteral("second"));  // no change: the clock keeps running
    clock->advance(3s);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    clock->advance(400ms);  // its way out
    EXPECT_FALSE(shown());

    model->setErrorMessage(QStringLiteral("again"));
    clock->advance(6s);
    // Clearing in between makes the same text a new message. Six and six seconds are twelve since
    // it first came but six since it came back, so it still stands; two more take it away.
    model->setErrorMessage(std::nullopt);
    model->setErrorMessage(QStringLiteral("again"));
    clock->advance(6s);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("again"));
    clock->advance(2s);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

// The eight seconds' clearing moves the banner out to the top edge as it
// fades, keeping its text meanwhile; the close button and a new message act
// at once, the latter over a banner on its way out.
TEST_F(ErrorBanner, TheTimedClearingMovesTheBannerOutAndANewMessageStopsIt) {
    makeWindow();
    window->show();
    // The upward shift of the banner while it moves, as a negative number. At rest the banner has
    // no effect, which reads as 0.
    const auto offset = [&] {
        auto* effect = qobject_cast<MotionEffect*>(banner()->graphicsEffect());
        return effect ? effect->offset().y() : 0.0;
    };
    auto* text = find<QLabel>(QStringLiteral("MainErrorBannerText"));
    model->setErrorMessage(QStringLiteral("first"));
    EXPECT_TRUE(shown());
    EXPECT_EQ(banner()->graphicsEffect(), nullptr);  // comes at once
    // The message goes from the model at 8 s. At 170 ms more the banner is still on its way out:
    // shown, shifted upward and with its old text.
    clock->advance(8s + 170ms);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(shown());
    EXPECT_LT(offset(), 0.0);
    EXPECT_EQ(text->text(), QStringLiteral("first"));

    model->setErrorMessage(QStringLiteral("second"));
    EXPECT_TRUE(shown());
    EXPECT_EQ(banner()->graphicsEffect(), nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("second"));
    // A second later the way out begun for "first" would long be over. The banner still standing
    // shows that it was stopped and not just covered by the new text.
    clock->advance(1s);
    EXPECT_TRUE(shown());

    find<QToolButton>(QStringLiteral("MainErrorBannerClose"))->click();
    EXPECT_FALSE(shown());
    EXPECT_EQ(banner()->graphicsEffect(), nullptr);

    model->setErrorMessage(QStringLiteral("third"));
    clock->advance(8s + 100ms);
    // Makes sure that the motion really is under way, as destroying the window at rest would prove
    // nothing about it.
    ASSERT_NE(banner()->graphicsEffect(), nullptr);
    window.reset();  // mid-way: nothing of it runs on
    clock->advance(1s);
}

// A state that lasts (copies that cannot be saved) keeps its banner past
// the eight seconds; the next ordinary message is cleared as usual.
TEST_F(ErrorBanner, ALastingMessageStaysUntilReplaced) {
    makeWindow();
    window->show();
    model->setErrorMessage(QStringLiteral("ordinary"));
    clock->advance(5s);
    // Replaces a message five seconds into its time. The eight seconds begun for "ordinary" must
    // not take this one away three seconds later, which the sixty seconds cover.
    model->messages().setLastingErrorMessage(QStringLiteral("Copies are not being saved: The disk is full."));
    clock->advance(60s);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Copies are not being saved: The disk is full."));
    EXPECT_TRUE(shown());
    EXPECT_EQ(find<QLabel>(QStringLiteral("MainErrorBannerText"))->text(),
              QStringLiteral("Copies are not being saved: The disk is full."));

    model->setErrorMessage(QStringLiteral("ordinary again"));
    // An ordinary message also ends the lasting state, so that its own eight seconds count again.
    EXPECT_FALSE(model->messages().errorMessageIsLasting());
    clock->advance(8s + 100ms);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(ErrorBanner, AMessageSetBeforeTheContentAppearsOrAnEmptyOneStays) {
    makeOpenPlainModel();
    model->setUnlocked(false);
    makeWindow();
    // Set while the unlock screen is up, before the history with its banner is shown. No time runs
    // for such a message, so it is still there 20 s after the unlocking.
    model->setErrorMessage(QStringLiteral("<b>x</b><img src=\"file:a.png\">"));
    model->setUnlocked(true);
    ASSERT_EQ(content().currentScreen(), ContentScreen::mainContent);
    clock->advance(20s);
    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_TRUE(shown());
    auto* text = find<QLabel>(QStringLiteral("MainErrorBannerText"));
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    // The label is set to plain text, so the tags appear as typed: nothing is formatted and no
    // picture is looked for.
    EXPECT_EQ(text->text(), QStringLiteral("<b>x</b><img src=\"file:a.png\">"));

    // An empty text is a message all the same, unlike no value at all. The banner shows its symbol
    // without the text and stays until it is closed, with no eight seconds running.
    model->setErrorMessage(QString());
    clock->advance(20s);
    EXPECT_EQ(model->errorMessage(), QString());
    EXPECT_TRUE(shown());
    EXPECT_TRUE(text->isHidden());
    EXPECT_FALSE(find(QStringLiteral("MainErrorBannerSymbol"))->isHidden());
    find<QToolButton>(QStringLiteral("MainErrorBannerClose"))->click();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(shown());
}

// What every widget of one window paints, in the window's coordinates.
class WindowPaints : public QObject {
public:
    // Filters the events of the whole application from here to its destruction, so what is
    // recorded is what was painted while this object lived.
    explicit WindowPaints(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~WindowPaints() override { qApp->removeEventFilter(this); }
    QRegion area;
    QHash<QObject*, int> paints;  // by widget

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returns false here and below, so the event goes on to its widget: the filter watches the
        // painting and does not change it.
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != window_) return false;
        ++paints[watched];
        // The region of a paint event is in the widget's own coordinates. Moving it by the
        // widget's place in the window lets the regions of different widgets be joined into one.
        area += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(window_, QPoint()));
        return false;
    }

private:
    QWidget* window_;
};

// Copies coming in while the window is shown and the pointer rests on the
// list: each paints the list's moved rows once, and no other part of the
// window; the hover goes with the rows at once, so nothing paints between
// copies (two rows easing at every copy kept a software compositor drawing
// the window the whole time, and copies made meanwhile never reached X11).
TEST_F(ContentViewScreens, EachNewCopyPaintsTheListOnceAndNothingElse) {
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);  // the field's caret stays still
    ASSERT_TRUE(showWindowWithClips(12));
    auto* list = find<HistoryListView>(QStringLiteral("HistoryList"));
    ASSERT_NE(list, nullptr);
    const QPoint local = list->visualRect(list->listModel().index(2)).center();
    // The cursor is moved as well as the event sent: the event starts the hover at once, and code
    // that asks for the cursor's place later finds the same spot.
    QCursor::setPos(list->viewport()->mapToGlobal(local));
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(list->viewport()->mapToGlobal(local)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    // Lets the easing of the new hover end, so that its repaints are not counted with those of the
    // copies.
    clock->advance(2s);
    settle();
    ASSERT_TRUE(list->rowStates().state(list->listModel().item(2).id).isHovering);
    const QRect listArea(list->mapTo(window.get(), QPoint()), list->size());

    ResultsController& results = model->mainResults();
    for (int copy = 0; copy < 3; ++copy) {
        SCOPED_TRACE(copy);
        // A new recorder for each copy, so that the limits below hold for one copy at a time.
        WindowPaints painted(window.get());
        const int rows = static_cast<int>(results.searchResults().size());
        // Goes in by way of the pasteboard and not the store, so the copy takes the path of a real
        // one: noticed, recorded, and loaded into the list as the clock moves.
        pasteboard->simulateCopy({PasteboardItem{}.add(PasteboardTypeId::utf8PlainText,
                                                       QStringLiteral("copy %1").arg(copy).toUtf8())});
        ASSERT_TRUE(pumpUntil([&] {
            clock->advance(16ms);
            return results.searchResults().size() == rows + 1 && !results.isLoadingRecents();
        }));
        // A second of frames after it.
        for (int frame = 0; frame < 60; ++frame) {
            clock->advance(16ms);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(results.searchResults().first().displayTitle, QStringLiteral("copy %1").arg(copy));
        // The pointer has not moved, so row 2 is still the hovered one although another clip now
        // stands there; the state is looked up by that clip's id.
        EXPECT_TRUE(list->rowStates().state(list->listModel().item(2).id).isHovering);
        EXPECT_FALSE(list->isAnimatingRows());
        EXPECT_LE(painted.paints.value(list->viewport()), 2);
        // The list is a rectangle, so the bounding box of what was painted lies within it exactly
        // when each painted piece does.
        EXPECT_TRUE(listArea.contains(painted.area.boundingRect()))
            << "painted " << painted.area.boundingRect().x() << ',' << painted.area.boundingRect().y() << ' '
            << painted.area.boundingRect().width() << 'x' << painted.area.boundingRect().height();
    }
    QApplication::setCursorFlashTime(flashTime);
}

// The repaint passes of one window that painted anything: Qt paints a
// window's dirty widgets together at each update request, and each pass
// is a frame the compositor draws.
class WindowPaintPasses : public QObject {
public:
    explicit WindowPaintPasses(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~WindowPaintPasses() override { qApp->removeEventFilter(this); }
    int passes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An update request opens a new pass but does not count by itself; the first paint after
        // it does. A request followed by three paints, one followed by none and one followed by a
        // single paint make two passes.
        if (event->type() == QEvent::UpdateRequest && watched == window_) {
            inPass_ = false;
        } else if (event->type() == QEvent::Paint && watched->isWidgetType() &&
                   static_cast<QWidget*>(watched)->window() == window_ && !inPass_) {
            inPass_ = true;
            ++passes;
        }
        return false;
    }

private:
    QWidget* window_;
    bool inPass_ = false;
};

// The first copy into an empty history, made after the window sat idle with
// another window in front: the empty state gives way to the new row in the
// list's one paint. (Hidden as soon as the history began to reload, the empty
// state cost the compositor a frame of its own before the row's.)
TEST_F(ContentViewScreens, TheFirstCopyIntoAnEmptyHistoryPaintsTheWindowOnce) {
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    makeWindow();
    mainWindowVisible = true;
    window->show();
    ResultsController& results = model->mainResults();
    auto* emptyState = find(QStringLiteral("MainEmptyState"));
    // The start has to be over, with the empty state really on screen, before there is anything
    // for the first copy to replace.
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(50ms);
        return !results.isLoadingRecents() && !emptyState->isHidden();
    }));
    clock->advance(25s);
    settle();

    // Made after the long idle time, so that the paints of opening the window and of the empty
    // state do not count.
    WindowPaintPasses painted(window.get());
    pasteboard->simulateCopy(
        {PasteboardItem{}.add(PasteboardTypeId::utf8PlainText, QByteArrayLiteral("after a long idle"))});
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(16ms);
        return results.searchResults().size() == 1 && !results.isLoadingRecents();
    }));
    // Sixty frames of 16 ms, about a second, give a late second pass the time to happen and be
    // counted.
    for (int frame = 0; frame < 60; ++frame) {
        clock->advance(16ms);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(emptyState->isHidden());
    EXPECT_EQ(painted.passes, 1);
    QApplication::setCursorFlashTime(flashTime);
}

// --- Empty state ---

// Counts the paints of a widget, grabs for a transition included.
class PaintCounter : public QObject {
public:
    // Watches one widget. Qt drops an event filter as the filter object is destroyed, so nothing
    // has to be removed by hand.
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(ContentViewScreens, AWrongThenRightPasswordLeavesNoErrorAndTheHistoryNeverShowsEmpty) {
    const QString password = QStringLiteral("correct horse");
    createVault();
    SecurityModeManager::set(SecurityMode::encrypted);
    // A history with one clip, then a launch that finds the vault locked.
    makeModel();
    // The first unlocking is there to get one clip into the encrypted history. The wait's failure
    // text is the model's message, which tells why the unlocking did not work.
    model->unlockWithPassword(password);
    ASSERT_TRUE(pumpUntil([&] { return model->isUnlocked(); })) << model->errorMessageText().toStdString();
    offGuiThread([&] {
        model->store()->recordCopy(
            RecordCopyRequest{.text = QStringLiteral("kept"), .createdAt = clock->currentTimeMillis()});
    });
    // Locks the vault again and makes a second model, which starts locked over the same history as
    // after a new launch.
    vault->lockVault();
    makeModel();
    ASSERT_FALSE(model->isUnlocked());
    makeWindow();
    window->show();
    settle();
    ASSERT_EQ(content().currentScreen(), ContentScreen::unlock);

    model->unlockWithPassword(QStringLiteral("wrong"));
    ASSERT_TRUE(pumpUntil([&] { return model->errorMessage().has_value(); }));
    EXPECT_TRUE(model->errorMessageText().startsWith(QStringLiteral("Unlock failed: ")));

    // Both counters start before the right password is given, so an empty state painted for a
    // single frame during the loading would be counted.
    PaintCounter emptyTitle(find(QStringLiteral("MainEmptyStateTitle")));
    PaintCounter history(find(QStringLiteral("MainContent")));
    model->unlockWithPassword(password);
    ASSERT_TRUE(pumpUntil([&] { return model->mainResults().results().size() == 1 && !model->isUnlockInProgress(); }));
    // The history must have been painted at least once; otherwise no paints of the empty title
    // would say nothing.
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return history.paints > 0;
    }));
    EXPECT_EQ(emptyTitle.paints, 0);
    // The failure message of the wrong password goes with the successful unlocking, not after its
    // eight seconds.
    EXPECT_FALSE(model->errorMessage());
    EXPECT_TRUE(find(QStringLiteral("MainErrorBannerInset"))->isHidden());
}

TEST_F(ContentViewScreens, AnAutomatedPreviewRequestOpensThatClipOnceAndIsConsumed) {
    makeWindow();
    window->show();
    ResultsController& results = model->mainResults();
    offGuiThread([&] {
        for (const char* text : {"first clip", "second clip"})
            model->store()->recordCopy(
                RecordCopyRequest{.text = QString::fromUtf8(text), .createdAt = clock->currentTimeMillis()});
    });
    results.performSearch();
    ASSERT_TRUE(pumpUntil([&] { return results.results().size() == 2; }));
    // The last row and not the first, so that a preview that simply took the top row would fail.
    const ClipListItem wanted = results.results().last();

    model->setMainPreviewRequestEventId(wanted.id);
    // The preview opens within the setter, while the request itself is cleared in a later turn;
    // that is why the clearing is waited for and the opening is not.
    ASSERT_TRUE(content().previewItem().has_value());
    EXPECT_EQ(content().previewItem()->id, wanted.id);
    ASSERT_TRUE(pumpUntil([&] { return !model->mainPreviewRequestEventId().has_value(); }));
    // An id that names no row opens nothing and is consumed too.
    content().setPreviewItem(std::nullopt);
    // With two clips in the store, an id this much higher belongs to no row.
    model->setMainPreviewRequestEventId(wanted.id + 1000);
    EXPECT_FALSE(content().previewItem().has_value());
    ASSERT_TRUE(pumpUntil([&] { return !model->mainPreviewRequestEventId().has_value(); }));
}

TEST_F(ContentViewScreens, TheContextBannerAndTheShortQueryNoticeCarryTheirSymbolsAndColours) {
    makeWindow();
    window->show();
    settle();
    const Theme theme = model->activeTheme(ColorScheme::light);
    auto* banner = find(QStringLiteral("ContextBanner"));
    ASSERT_NE(banner, nullptr);
    // Compares the colours as they are written into the style sheet, which does not depend on how
    // a platform draws them.
    EXPECT_TRUE(banner->styleSheet().contains(cssColor(theme.surface)));
    EXPECT_FALSE(find<QLabel>(QStringLiteral("ContextBannerSymbol"))->pixmap().isNull());
    auto* back = find<QPushButton>(QStringLiteral("ExitContextButton"));
    EXPECT_TRUE(back->styleSheet().contains(cssColor(theme.accent)));
    EXPECT_TRUE(back->styleSheet().contains(cssColor(theme.accentText)));
    EXPECT_TRUE(
        find<QLabel>(QStringLiteral("ContextBannerText"))->styleSheet().contains(cssColor(theme.textSecondary)));

    model->mainResults().setSearchMode(SearchExperienceMode::plain);
    model->setSearchExperienceMode(SearchExperienceMode::plain);
    // Two characters are below the three that the plain search needs, so the notice comes up with
    // no search run.
    model->mainResults().performSearch(QStringLiteral("ab"));
    settle();
    auto* symbol = find<QLabel>(QStringLiteral("ShortQueryNoticeSymbol"));
    auto* notice = find<QLabel>(QStringLiteral("ShortQueryNotice"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(symbol->isVisible());
    EXPECT_FALSE(symbol->pixmap().isNull());
    EXPECT_EQ(notice->text(), QStringLiteral("Type at least 3 characters to search."));
    EXPECT_TRUE(notice->styleSheet().contains(cssColor(theme.textSecondary)));
    auto* footer = find(QStringLiteral("HistorySearchLoadingFooter"));
    EXPECT_TRUE(footer->styleSheet().contains(cssColor(theme.border)));
}

TEST_F(ContentViewScreens, AFailedLoadShowsWhereTheRowsWouldBeAndTheToastSaysWhy) {
    SecurityModeManager::set(SecurityMode::plain);
    std::shared_ptr<GatedStore> gated;
    makeModel(optionsWithGatedPlainStore(gated));
    makeWindow();
    window->show();
    ResultsController& results = model->mainResults();
    auto* title = find<QLabel>(QStringLiteral("MainEmptyStateTitle"));
    auto* description = find<QLabel>(QStringLiteral("MainEmptyStateDescription"));
    // Settles in every turn of the wait, so that results from the store's thread can reach the
    // window between two looks at the condition.
    const auto waitFor = [&](const std::function<bool()>& condition) {
        return pumpUntil([&] {
            settle();
            return condition();
        });
    };
    ASSERT_TRUE(waitFor([&] { return !results.isLoadingRecents(); }));

    // Set after the first load has ended: the failure is for the next fetch, and a load still
    // running could have used it up.
    gated->failNext("fetchRecentEvents", ClipStoreError(ClipStoreErrorCode::step, QStringLiteral("disk I/O error")));
    results.performSearch();
    ASSERT_TRUE(waitFor([&] { return results.searchState() == SearchLoadState::failed; }));
    settle();
    EXPECT_TRUE(content().shouldShowMainEmptyState());
    EXPECT_EQ(title->text(), QStringLiteral("Could not load clips"));
    EXPECT_EQ(description->text(), QStringLiteral("disk I/O error"));
    // The toast joins the two texts of the empty state, the title and the reason, with a colon
    // between them.
    EXPECT_EQ(model->transientErrorMessage(), QStringLiteral("Could not load clips: disk I/O error"));
    EXPECT_NE(find(QStringLiteral("MainTransientErrorToast")), nullptr);

    // The next load that succeeds is the empty history again.
    results.performSearch();
    ASSERT_TRUE(waitFor([&] { return !results.isLoadingRecents(); }));
    settle();
    EXPECT_EQ(results.searchState(), SearchLoadState::idle);
    EXPECT_EQ(title->text(), QStringLiteral("No Clips"));
}

TEST_F(ContentViewScreens, TheEmptyStateFollowsTheQueryTheFilterAndTheLoadingState) {
    makeWindow();
    window->show();
    settle();
    auto* state = find(QStringLiteral("MainEmptyState"));
    auto* title = find<QLabel>(QStringLiteral("MainEmptyStateTitle"));
    auto* description = find<QLabel>(QStringLiteral("MainEmptyStateDescription"));
    auto* symbol = find<QLabel>(QStringLiteral("MainEmptyStateSymbol"));
    ResultsController& results = model->mainResults();
    // Takes up to 200 rounds of at most 20 ms for the thread pool, with a settle to deliver what
    // it finished. It gives up without a word, so the checks after it have to tell whether the
    // loading ended.
    const auto waitIdle = [&] {
        for (int i = 0; i < 200 && (results.isLoadingRecents() || results.isSearching()); ++i) {
            QThreadPool::globalInstance()->waitForDone(20);
            settle();
        }
    };
    waitIdle();

    struct Case {
        ClipFilterMode filter;
        const char* title;
        const char* description;
        const char* symbol;
    };
    for (const Case& c : {Case{ClipFilterMode::all, "No Clips", "Copy something to get started.", "doc.on.clipboard"},
                          Case{ClipFilterMode::text, "No text clips", "Try another filter.", "doc.text"},
                          Case{ClipFilterMode::images, "No images", "Try another filter.", "photo"}}) {
        SCOPED_TRACE(c.title);
        results.setFilterMode(c.filter);
        // The filter's reload may start a moment later; wait for its outcome.
        for (int i = 0; i < 250 && !content().shouldShowMainEmptyState(); ++i) {
            settle();
            waitIdle();
            QThreadPool::globalInstance()->waitForDone(20);
        }
        ASSERT_TRUE(content().shouldShowMainEmptyState());
        EXPECT_FALSE(state->isHidden());
        EXPECT_EQ(title->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(description->text(), QString::fromUtf8(c.description));
        // The name is kept as a property of the label, so the test need not compare pixels.
        EXPECT_EQ(symbol->property("symbolName").toString(), QString::fromLatin1(c.symbol));
    }
    results.setFilterMode(ClipFilterMode::all);

    // A short query shows the notice of the list instead.
    results.setSearchMode(SearchExperienceMode::plain);
    results.performSearch(QStringLiteral("ab"));
    settle();
    EXPECT_FALSE(content().shouldShowMainEmptyState());
    EXPECT_TRUE(state->isHidden());

    // The spaces around the word are cut off before the title quotes it, as the check below
    // expects.
    results.performSearch(QStringLiteral("  word  "));
    for (int i = 0; i < 250 && results.searchState() != SearchLoadState::complete; ++i) {
        settle();
        waitIdle();
        QThreadPool::globalInstance()->waitForDone(20);
    }
    // Just a search that is complete may say that there are no results; the title for it comes
    // without a symbol.
    ASSERT_EQ(results.searchState(), SearchLoadState::complete);
    EXPECT_TRUE(content().shouldShowMainEmptyState());
    EXPECT_EQ(title->text(), QStringLiteral("No results for \"word\""));
    EXPECT_TRUE(symbol->isHidden());

    // A bare "@" is an application name still to be typed: nothing was
    // searched, so nothing is said to be missing.
    results.setSearchMode(SearchExperienceMode::rich);
    results.performSearch(QStringLiteral("@"));
    settle();
    ASSERT_EQ(results.searchState(), SearchLoadState::complete);
    EXPECT_FALSE(content().shouldShowMainEmptyState());
    EXPECT_TRUE(state->isHidden());
}

// --- Toast ---

// The toast moves in from the bottom edge as it fades in and leaves the same
// way; the toast itself follows the message at once, a message arriving while
// it leaves turns it round from where it is, and at rest the host carries no
// effect.
TEST_F(ContentViewScreens, TheToastMovesInAndOutAndTurnsRoundForANewMessage) {
    makeWindow();
    window->show();
    settle();
    QWidget* host = find(QStringLiteral("MainToastHost"));
    ASSERT_NE(host, nullptr);
    // The distance below its place while the toast moves, as a positive number; with no effect on
    // the host it reads as 0.
    const auto offset = [&] {
        auto* effect = qobject_cast<MotionEffect*>(host->graphicsEffect());
        return effect ? effect->offset().y() : 0.0;
    };

    model->showTransientError(QStringLiteral("first"));
    auto* toast = qobject_cast<TransientErrorToast*>(find(QStringLiteral("MainTransientErrorToast")));
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(isTransientErrorToastMoving(host));
    // 90 ms is on the way in, so the offset lies between the two ends. With 200 ms more the motion
    // is over and its effect is taken off the host.
    clock->advance(90ms);
    EXPECT_GT(offset(), 0.0);
    EXPECT_LT(offset(), host->height());
    clock->advance(200ms);
    EXPECT_FALSE(isTransientErrorToastMoving(host));
    EXPECT_EQ(host->graphicsEffect(), nullptr);

    toast->findChild<QToolButton*>(QStringLiteral("TransientErrorToastClose"))->click();
    EXPECT_EQ(find(QStringLiteral("MainTransientErrorToast")), nullptr);  // gone for the window at once
    EXPECT_TRUE(isTransientErrorToastMoving(host));
    clock->advance(90ms);
    const double leavingOffset = offset();
    EXPECT_GT(leavingOffset, 0.0);
    model->showTransientError(QStringLiteral("second"));
    // The toast that was leaving is used again for the new message, so pointers and connections to
    // it stay good.
    EXPECT_EQ(find(QStringLiteral("MainTransientErrorToast")), toast);
    EXPECT_EQ(toast->message(), QStringLiteral("second"));
    // No time has passed since the offset was read: a turn that began at either end and not where
    // the toast stood would show as a jump here.
    EXPECT_EQ(offset(), leavingOffset);
    clock->advance(300ms);
    EXPECT_EQ(host->graphicsEffect(), nullptr);
    EXPECT_TRUE(host->isVisible());

    model->setTransientErrorMessage(std::nullopt);
    clock->advance(300ms);
    // Needed besides the clock: the toast is gone from the host after the event loop has turned.
    settle();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(host->findChild<TransientErrorToast*>(), nullptr);
    EXPECT_FALSE(isTransientErrorToastMoving(host));

    // A message back while the window is away: the leaving toast stays, at rest.
    model->showTransientError(QStringLiteral("fourth"));
    clock->advance(300ms);
    toast = qobject_cast<TransientErrorToast*>(find(QStringLiteral("MainTransientErrorToast")));
    model->setTransientErrorMessage(std::nullopt);
    clock->advance(50ms);
    // Hides the window 50 ms into the way out. With nobody to see it, the next message puts the
    // toast at rest at once instead of moving it back.
    window->hide();
    model->showTransientError(QStringLiteral("fifth"));
    EXPECT_FALSE(isTransientErrorToastMoving(host));
    clock->advance(1s);
    settle();
    EXPECT_EQ(find(QStringLiteral("MainTransientErrorToast")), toast);
    EXPECT_EQ(toast->message(), QStringLiteral("fifth"));
    window->show();
    settle();

    // Shown, cleared and shown again without a turn between: the toast still has to end up moving
    // in for the last call.
    model->showTransientError(QStringLiteral("third"));
    model->setTransientErrorMessage(std::nullopt);
    model->showTransientError(QStringLiteral("third"));
    clock->advance(50ms);
    ASSERT_TRUE(isTransientErrorToastMoving(host));
    window.reset();  // mid-move: nothing of it runs on
    clock->advance(1s);
}

// A newer message replaces the shown toast's text at once while the old text
// fades out over it; the close button acts at once during the change, and at
// rest neither the old text nor an effect is left.
TEST_F(ContentViewScreens, ANewerMessageFadesTheOldTextOutOverTheNew) {
    makeWindow();
    window->show();
    settle();
    model->showTransientError(QStringLiteral("first"));
    clock->advance(300ms);
    auto* toast = qobject_cast<TransientErrorToast*>(find(QStringLiteral("MainTransientErrorToast")));
    ASSERT_NE(toast, nullptr);
    auto* text = toast->findChild<QLabel*>(QStringLiteral("TransientErrorToastMessage"));
    // Looked up afresh at each use, because the picture of the old text exists only once a text
    // has been replaced.
    const auto oldText = [&] { return toast->findChild<FadingPicture*>(); };

    model->showTransientError(QStringLiteral("second"));
    EXPECT_EQ(toast->message(), QStringLiteral("second"));
    EXPECT_TRUE(toast->isChangingText());
    ASSERT_NE(oldText(), nullptr);
    EXPECT_TRUE(oldText()->isVisible());
    // Starts fully opaque over the new text, so the change begins with what was on screen before.
    // It fades from there, and at 90 ms it is between the two ends.
    EXPECT_DOUBLE_EQ(oldText()->opacity, 1.0);
    clock->advance(90ms);
    EXPECT_GT(oldText()->opacity, 0.0);
    EXPECT_LT(oldText()->opacity, 1.0);
    // A change during a change goes on from what shows.
    model->showTransientError(QStringLiteral("third"));
    // A new picture of what shows at this moment, opaque again, takes the place of the half-faded
    // one; carrying on with the old one would make the text jump.
    EXPECT_DOUBLE_EQ(oldText()->opacity, 1.0);
    EXPECT_EQ(toast->message(), QStringLiteral("third"));
    clock->advance(300ms);
    EXPECT_FALSE(toast->isChangingText());
    EXPECT_FALSE(oldText()->isVisible());
    EXPECT_EQ(text->graphicsEffect(), nullptr);

    model->showTransientError(QStringLiteral("fourth"));
    clock->advance(50ms);
    toast->findChild<QToolButton*>(QStringLiteral("TransientErrorToastClose"))->click();
    EXPECT_FALSE(model->transientErrorMessage().has_value());
    model->showTransientError(QStringLiteral("fifth"));
    clock->advance(300ms);
    // Found again by name, since the toast closed above need not be the one that shows the fifth
    // message.
    toast = qobject_cast<TransientErrorToast*>(find(QStringLiteral("MainTransientErrorToast")));
    ASSERT_NE(toast, nullptr);
    model->showTransientError(QStringLiteral("sixth"));
    clock->advance(50ms);
    ASSERT_TRUE(toast->isChangingText());
    window.reset();  // mid-change: nothing of it runs on
    clock->advance(1s);
}

TEST_F(ContentViewScreens, TheToastShowsTheMessageAsPlainTextAndItsCloseDismissesOnce) {
    makeWindow();
    window->show();
    model->showTransientError(QStringLiteral("<i>boom</i>"));
    settle();
    auto* toast = find(QStringLiteral("MainTransientErrorToast"));
    ASSERT_NE(toast, nullptr);
    auto* message = toast->findChild<QLabel*>(QStringLiteral("TransientErrorToastMessage"));
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), QStringLiteral("<i>boom</i>"));
    // Starts counting after the message was shown, so the close has to account for the one change.
    QSignalSpy changes(&model->messages(), &AppMessages::transientErrorMessageChanged);
    toast->findChild<QToolButton*>(QStringLiteral("TransientErrorToastClose"))->click();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->transientErrorMessage(), std::nullopt);
    settle();
    EXPECT_EQ(find(QStringLiteral("MainTransientErrorToast")), nullptr);
    // The time at which the model would have cleared the message passes. As it is cleared already,
    // no second signal may come.
    clock->advance(6s);  // the model's own clearing finds nothing to do
    EXPECT_EQ(changes.count(), 1);
}

// The queue panel unfolding above the list while the pointer rests on a row:
// the rows slide down under it, and the hover (raised row, trash shown)
// moves to whatever the pointer is on now, without waiting for it to move.
TEST_F(ContentViewScreens, UnfoldingTheQueuePanelTakesTheHoverFromWhereThePointerRests) {
    ASSERT_TRUE(showWindowWithClips(12));
    auto* list = find<HistoryListView>(QStringLiteral("HistoryList"));
    ASSERT_NE(list, nullptr);
    // Collects the hovered rows by clip id, so that two hovered at once would fail the comparison
    // too. A row with no state kept for it is passed over before its state is asked for.
    const auto hovered = [&] {
        QList<qint64> ids;
        for (int row = 0; row < list->listModel().rowCount(); ++row) {
            const qint64 id = list->listModel().item(row).id;
            if (list->rowStates().contains(id) && list->rowStates().state(id).isHovering) ids << id;
        }
        return ids;
    };
    const QRect second = list->visualRect(list->listModel().index(1));
    // A point 20 to the right and 10 down within the drawn frame of row 1, not in the margin
    // around it.
    const QPoint local = second.topLeft() + list->rowLayout(1).frame.topLeft() + QPoint(20, 10);
    QCursor::setPos(list->viewport()->mapToGlobal(local));
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(list->viewport()->mapToGlobal(local)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    const QList<qint64> before = hovered();
    ASSERT_EQ(before, QList<qint64>{list->listModel().item(1).id});

    const int top = list->mapTo(window.get(), QPoint()).y();
    model->setPasteQueueExpanded(true);
    settle();
    // Makes sure that the panel really pushed the list down; otherwise the hover would have no
    // reason to move.
    ASSERT_GT(list->mapTo(window.get(), QPoint()).y(), top);
    // Works out the expected answer from the cursor's real place after the move: the row now below
    // it, or none if the pointer has come to lie outside the viewport.
    const auto underPointer = [&] {
        const QPoint at = list->viewport()->mapFromGlobal(QCursor::pos());
        const QModelIndex index = list->viewport()->rect().contains(at) ? list->indexAt(at) : QModelIndex();
        return index.isValid() ? QList<qint64>{list->listModel().item(index.row()).id} : QList<qint64>{};
    };
    // The panel's layout settles over a few turns of the event loop.
    EXPECT_TRUE(pumpUntil([&] { return hovered() == underPointer(); }, 5000))
        << "hovered " << hovered().size() << ", under the pointer " << underPointer().size();
    // The expectation above could also hold with nothing changed, so the hover must have left the
    // row it started on as well.
    EXPECT_NE(hovered(), before);
}

// --- Theme ---

TEST_F(ContentViewScreens, ThemeModeAndTheReportedSchemeGiveThePaletteAndTheForcedScheme) {
    // The system mode follows the scheme that the desktop reports and forces none. The light and
    // dark modes are each paired with the opposite report, to show that the mode wins and is
    // passed on as the forced scheme.
    struct Case {
        ThemeMode mode;
        ColorScheme reported;
        const Theme* drawn;
        std::optional<ColorScheme> forced;
    };
    makeWindow();
    window->show();
    for (const Case& c : {Case{ThemeMode::system, ColorScheme::light, &Theme::light(), std::nullopt},
                          Case{ThemeMode::system, ColorScheme::dark, &Theme::dark(), std::nullopt},
                          Case{ThemeMode::light, ColorScheme::dark, &Theme::light(), ColorScheme::light},
                          Case{ThemeMode::dark, ColorScheme::light, &Theme::dark(), ColorScheme::dark}}) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        model->setThemeMode(c.mode);
        appearance->report(c.reported);
        settle();
        // The theme is asked for at a widget deep in the window, which shows that it reaches the
        // children and not the content view alone.
        auto* field = find<QLineEdit>(QStringLiteral("SearchField"));
        EXPECT_EQ(themeOf(field).background, c.drawn->background);
        EXPECT_EQ(forcedColorScheme(field), c.forced);
        EXPECT_EQ(content().palette().color(QPalette::Window), c.drawn->background);
        // The open window is repainted with the new background.
        const QImage shot = window->grab().toImage();
        // A pixel 4 in from the bottom right corner, where the plain background shows; it is
        // compared without its alpha value.
        EXPECT_EQ(shot.pixelColor(shot.width() - 4, shot.height() - 4).rgb(), c.drawn->background.rgb());
    }
    // A widget that belongs to no themed window gets the light theme and no forced scheme, so
    // asking is allowed for it too.
    QWidget orphan;
    EXPECT_EQ(themeOf(&orphan), Theme::light());
    EXPECT_EQ(forcedColorScheme(&orphan), std::nullopt);
}

}  // namespace
}  // namespace kavra::test
