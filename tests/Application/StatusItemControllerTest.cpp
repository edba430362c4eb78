// The tray menu's seven items: titles and enabled states for the model's
// state, and the actions they are wired to. Offscreen there is no tray, so
// the menu is filled into one of the test's own.
#include "Application/StatusItemController.h"

#include "ViewModels/AppModelFixture.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>

#include <functional>

namespace kavra {
namespace {

class StatusItemControllerTest : public test::AppModelTest {
protected:
    // The shared controller outlives each test, so it must let go of the fixture's model, and of a
    // callback that refers to a test's locals, before the next one runs.
    void TearDown() override { StatusItemController::shared().configure(nullptr, {}); }

    // Separators are left out here, so a position in this list is not a position in the menu:
    // "Check for Updates" is at 5 here and at 6 there.
    static QList<bool> enabledItems(const QMenu& menu) {
        QList<bool> enabled;
        for (const QAction* action : menu.actions())
            if (!action->isSeparator()) enabled << action->isEnabled();
        return enabled;
    }
    // A separator gives an empty string, which keeps the positions of the menu and also checks
    // where the separators are.
    static QStringList titles(const QMenu& menu) {
        QStringList result;
        for (const QAction* action : menu.actions()) result << (action->isSeparator() ? QString() : action->text());
        return result;
    }
};

// Two entries with the ids 1 and 2, each used for both the event and the content, give the "2
// remaining" in the title, and collecting adds its suffix.
PasteQueue collectingQueueOfTwo() {
    PasteQueue queue;
    for (const qint64 id : {1, 2}) {
        PasteQueue::Entry entry;
        entry.id = QUuid::createUuid();
        entry.eventId = entry.contentId = id;
        entry.title = QStringLiteral("queued %1").arg(id);
        queue.entries << entry;
    }
    queue.setCollecting(true);
    return queue;
}

TEST_F(StatusItemControllerTest, SevenItemsWithTitlesAndEnabledStatesThatFollowTheModel) {
    AppModel& model = makeOpenPlainModel();
    StatusItemController& controller = StatusItemController::shared();
    int updateChecks = 0;
    controller.configure(&model, [&] { ++updateChecks; });
    // The shortcut is taken from the model, so the test does not depend on which one is set.
    const QString toggle = QStringLiteral("Toggle Sidebar (%1)").arg(model.currentShortcutDisplayString());
    const QString settings = QStringLiteral("Settings\u2026");
    const QString updates = QStringLiteral("Check for Updates\u2026");
    const QString quit = QStringLiteral("Quit Kavra Clipboard");
    const QString main = QStringLiteral("Open Main Window");

    // Each case changes the model further.
    const struct {
        // The titles have nine places, with {} for each separator, and the enabled states seven.
        // In the first case the false at position 5 is the update check; in the last, the one at
        // position 1 is the paste queue.
        const char* name;
        std::function<void()> change;
        QStringList titles;
        QList<bool> enabled;
    } cases[] = {
        {"unlocked, no update feed",
         [&] { model.setCanCheckForUpdates(false); },
         {toggle,
          QStringLiteral("Paste Queue: 0 remaining"),
          main,
          QStringLiteral("Pause Capture"),
          {},
          settings,
          updates,
          {},
          quit},
         {true, true, true, true, true, false, true}},
        {"paused, collecting two, a feed",
         [&] {
             model.setCapturePaused(true);
             model.setPasteQueue(collectingQueueOfTwo());
             model.setCanCheckForUpdates(true);
         },
         {toggle,
          QStringLiteral("Paste Queue: 2 remaining \u2022 Collecting"),
          main,
          QStringLiteral("Resume Capture"),
          {},
          settings,
          updates,
          {},
          quit},
         {true, true, true, true, true, true, true}},
        {"locked: the queue is emptied and cannot be opened",
         [&] { model.setUnlocked(false); },
         {toggle,
          QStringLiteral("Paste Queue: 0 remaining"),
          main,
          QStringLiteral("Resume Capture"),
          {},
          settings,
          updates,
          {},
          quit},
         {true, false, true, true, true, true, true}},
    };
    // The order matters, as all cases share one model: the last only locks it, yet expects "Resume
    // Capture" and an enabled update check, both left by the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        QMenu menu;
        controller.populateMenu(menu);
        EXPECT_EQ(titles(menu), c.titles);
        EXPECT_EQ(enabledItems(menu), c.enabled);
        // Seven items and two separators. ASSERT, because the next line needs a last action to
        // exist.
        ASSERT_EQ(menu.actions().size(), 9);
        EXPECT_EQ(menu.actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    // The items run their actions.
    QMenu menu;
    // The model is still paused and locked from the last case, so the action at 3 resumes capture.
    // The positions count from 0 and include the separator at 4.
    controller.populateMenu(menu);
    menu.actions()[3]->trigger();  // "Resume Capture"
    EXPECT_FALSE(model.isCapturePaused());
    menu.actions()[6]->trigger();  // "Check for Updates…"
    EXPECT_EQ(updateChecks, 1);
}

TEST_F(StatusItemControllerTest, WithoutAModelTheMenuStaysAsItIs) {
    QMenu menu;
    menu.addAction(QStringLiteral("kept"));
    // Done here too, so that the test does not lean on the clean-up of another.
    StatusItemController::shared().configure(nullptr, {});
    StatusItemController::shared().populateMenu(menu);
    // The action added above is still the only one: the menu was neither cleared nor added to.
    EXPECT_EQ(titles(menu), QStringList{QStringLiteral("kept")});
}

}  // namespace
}  // namespace kavra
