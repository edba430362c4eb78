// The paste-queue panel over a real model, offscreen: what it shows in each
// state of the queue and what its controls do.
#include "ViewModels/AppModelFixture.h"

#include "Models/DisplayLanguageScope.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/PasteQueueList.h"
#include "Views/Components/PasteQueueView.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace kavra;
using namespace kavra::test;

namespace {

// Every test starts from an open plain model. Tests change that model or click a control and read
// the widgets straight afterwards, without running the event loop, so the panel has to follow the
// model synchronously.
class PasteQueueViewTest : public AppModelTest {
protected:
    PasteQueueViewTest() { makeOpenPlainModel(); }

    static ClipListItem row(qint64 id, const QString& title, bool sensitive = false) {
        ClipListItem item;
        item.id = item.contentId = item.eventTime = id;
        item.displayTitle = title;
        item.isSensitive = sensitive;
        return item;
    }
    // Queues clips with ids 1 to `count`, titled "Clip 1", "Clip 2" and so on. It goes through the
    // fixture's model, so panels already built on that model see the change.
    void queue(int count) {
        QList<ClipListItem> rows;
        for (int i = 1; i <= count; ++i) rows.append(row(i, QStringLiteral("Clip %1").arg(i)));
        model->addToPasteQueue(rows);
    }
    // Finds a descendant of the view by object name and type. A missing one is recorded as a
    // failure that names it, and the result is then null, so callers that use it directly rely on
    // the name being there.
    template <typename T = QWidget>
    static T* part(PasteQueueView& view, const char* name) {
        T* found = view.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Asks whether the part would show if the view did. The views here are never shown, so plain
    // isVisible() would be false for every part.
    static bool shows(PasteQueueView& view, const char* name) { return part(view, name)->isVisibleTo(&view); }
    static QString text(PasteQueueView& view, const char* name) { return part<QLabel>(view, name)->text(); }
    // Which status line shows: "next", "complete", "hint" or "" for none.
    static QString statusLine(PasteQueueView& view) {
        // The parts are tried in this order and the first visible one gives the answer.
        if (shows(view, "PasteQueueNextItem")) return QStringLiteral("next");
        if (shows(view, "PasteQueueComplete")) return QStringLiteral("complete");
        if (shows(view, "PasteQueueEmptyHint")) return QStringLiteral("hint");
        return {};
    }

    DisplayLanguageScope languages{AppLanguage::english};
};

TEST_F(PasteQueueViewTest, EachStateShowsItsStatusLineAndControls) {
    // One row of the table: how to bring the model into a state, and what the panel must then
    // show. `expanded` is applied by the loop before the first checks, while the collect fields
    // are compared later, with the panel expanded.
    struct State {
        const char* name;
        // Runs after the panel is built, so the panel is tested on reacting to a change, not on
        // its first reading of the model.
        std::function<void(AppModel&)> prepare;
        const char* status;
        bool expanded;
        bool nextEnabled;
        bool spinner;
        bool collectEnabled;
        const char* collectNote;
    };
    const char* idleNote =
        "Turn on collection, copy your clips, then paste them in the same order. Or add clips from history using +.";
    const State states[] = {
        {"collapsed empty", [](AppModel&) {}, "hint", false, false, false, true, idleNote},
        {"expanded empty", [](AppModel& m) { m.setPasteQueueExpanded(true); }, "", true, false, false, true, idleNote},
        {"complete",
         [](AppModel& m) {
             // `row` is static, so this lambda needs no capture. Completing the sole entry by its
             // id is what brings up the "complete" line.
             m.addToPasteQueue({row(1, QStringLiteral("one"))});
             m.modifyPasteQueue([](PasteQueue& q) { q.complete(q.entries.first().id); });
         },
         "complete", true, false, false, true, idleNote},
        {"busy",
         [this](AppModel& m) {
             // Capturing `this` means `queue` reads the fixture's model pointer when the lambda
             // runs. The table is built before the loop replaces the model, yet the rows still go
             // into the fresh one, the same object as `m`.
             queue(2);
             m.setQueueOperation(QUuid::createUuid());
         },
         "next", true, false, true, true, idleNote},
        {"sidebar paste in flight",
         [this](AppModel& m) {
             queue(2);
             m.setSidebarPasteOperation(QUuid::createUuid());
         },
         "next", true, false, true, true, idleNote},
        {"captures pending",
         [this](AppModel& m) {
             queue(2);
             // Collecting with one capture reserved counts as work under way: the spinner shows
             // and the next button is disabled although two entries are waiting.
             m.modifyPasteQueue([](PasteQueue& q) {
                 q.setCollecting(true);
                 q.reserveCapture();
             });
         },
         "next", true, false, true, true, idleNote},
        {"paused, not collecting", [](AppModel& m) { m.setCapturePaused(true); }, "hint", false, false, false, false,
         "Clipboard capture is paused."},
        {"paused while collecting",
         [](AppModel& m) {
             // Pausing disables the collect switch while collecting is off, as in the row above.
             // With collecting already on the switch stays enabled, so it can still be turned off.
             m.setCapturePaused(true);
             m.modifyPasteQueue([](PasteQueue& q) { q.setCollecting(true); });
         },
         "hint", false, false, false, true, "Clipboard capture is paused."},
        {"ready", [this](AppModel&) { queue(2); }, "next", true, true, false, true, idleNote},
    };
    // `view` is local to the loop body, so it is destroyed before the next turn resets the model
    // it reads.
    for (const State& state : states) {
        // A fresh model, once the last one's store has closed.
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        makeOpenPlainModel();
        // Fixes the starting point, so just the two paused rows run with capture paused.
        model->setCapturePaused(false);
        PasteQueueView view(model->pasteQueueState(), model->captureControl(), model->preferences(),
                            PasteQueuePlace::mainWindow);
        state.prepare(*model);
        // The collect switch and its note show expanded.
        model->setPasteQueueExpanded(true);
        // A collapsed state is therefore reached by collapsing an expanded panel, which tests the
        // change in that direction as well.
        model->setPasteQueueExpanded(state.expanded);
        // Refers to the model's live queue and hides the fixture method of the same name for the
        // rest of the body.
        const PasteQueue& queue = model->pasteQueue();
        SCOPED_TRACE(state.name);
        EXPECT_EQ(statusLine(view), QString::fromLatin1(state.status));
        EXPECT_EQ(text(view, "PasteQueueCount"), QString::number(queue.entries.size()));
        // Shown and enabled are separate: with two entries and an operation running, the button is
        // visible but disabled.
        EXPECT_EQ(shows(view, "PasteQueueNextButton"), !queue.entries.isEmpty());
        EXPECT_EQ(part(view, "PasteQueueNextButton")->isEnabled(), state.nextEnabled);
        EXPECT_EQ(view.canUseNext(), state.nextEnabled);
        EXPECT_EQ(shows(view, "PasteQueueCollectingMark"), queue.isCollecting);
        if (!queue.entries.isEmpty()) {
            EXPECT_EQ(shows(view, "PasteQueueSpinner"), state.spinner);
        }
        EXPECT_FALSE(shows(view, "PasteQueueShortcutHint"));  // never in the main window

        // The remaining parts belong to the expanded panel, so it is opened whatever the row's
        // `expanded` says.
        model->setPasteQueueExpanded(true);
        EXPECT_TRUE(part(view, "PasteQueueToggle")->isEnabled());
        EXPECT_EQ(part(view, "PasteQueueCollectToggle")->isEnabled(), state.collectEnabled);
        EXPECT_EQ(text(view, "PasteQueueCollectNote"), QString::fromUtf8(state.collectNote));
        EXPECT_TRUE(shows(view, "PasteQueueUsageNote"));
        EXPECT_EQ(shows(view, "PasteQueueList"), !queue.entries.isEmpty());
        EXPECT_EQ(shows(view, "PasteQueueBottomBar"), !queue.entries.isEmpty());
        EXPECT_FALSE(shows(view, "PasteQueueAddSelected"));
        EXPECT_FALSE(shows(view, "PasteQueueCopyNextButton"));
        // From here the expected values come from the panel's own busy() and the number of
        // entries, not from the table. Reversing also needs two entries, since with fewer it would
        // change nothing.
        const bool busy = view.busy();
        EXPECT_EQ(part(view, "PasteQueueAddRecent")->isEnabled(), !busy);
        EXPECT_EQ(part(view, "PasteQueueClearButton")->isEnabled(), !busy);
        EXPECT_EQ(part(view, "PasteQueueReverseButton")->isEnabled(), !busy && queue.entries.size() >= 2);
        auto* list = part<PasteQueueList>(view, "PasteQueueList");
        for (int r = 0; r < queue.entries.size(); ++r) {
            EXPECT_EQ(list->isButtonEnabled(r, PasteQueueRowButton::remove), !busy);
            // The ends of the list bound the moves. With two entries and no work running, row 0
            // can only move later and row 1 only earlier; while busy, neither can move.
            EXPECT_EQ(list->isButtonEnabled(r, PasteQueueRowButton::moveEarlier), !busy && r > 0);
            EXPECT_EQ(list->isButtonEnabled(r, PasteQueueRowButton::moveLater), !busy && r < queue.entries.size() - 1);
        }
    }
}

TEST_F(PasteQueueViewTest, TheListIsAsHighAsItsRowsUpToFourAndScrollsBeyond) {
    // A row is 34 high, so four rows give 4 × 34 = 136, and ten rows stay at that height and
    // scroll.
    const std::pair<int, int> heights[] = {{1, 34}, {4, 136}, {10, 136}};
    for (const auto& [count, height] : heights) {
        // The model lasts through all three turns, so the entries of the previous one must go for
        // the row count to equal `count`.
        model->clearPasteQueue();
        PasteQueueView view(model->pasteQueueState(), model->captureControl(), model->preferences(),
                            PasteQueuePlace::mainWindow);
        queue(count);
        auto* list = part<PasteQueueList>(view, "PasteQueueList");
        EXPECT_EQ(list->height(), height) << count;
        EXPECT_EQ(list->model()->rowCount(), count);
        EXPECT_EQ(list->model()->index(0, 0).data(PasteQueueListModel::IdentifierRole).toString(),
                  QStringLiteral("PasteQueueRow_0"));
    }
}

TEST_F(PasteQueueViewTest, RowButtonsMoveAndRemoveTheirEntry) {
    PasteQueueView view(model->pasteQueueState(), model->captureControl(), model->preferences(),
                        PasteQueuePlace::mainWindow);
    queue(3);
    auto* list = part<PasteQueueList>(view, "PasteQueueList");
    // Reads the order from the model, not from the list, so a click passes only if it changed the
    // queue itself.
    const auto titles = [&] {
        QStringList shown;
        for (const PasteQueue::Entry& entry : model->pasteQueue().entries) shown.append(entry.title);
        return shown.join(QLatin1Char(','));
    };
    // Row numbers refer to the order at the time of the click. After this move the order is 2,1,3,
    // so row 2 is Clip 3; moving it earlier gives 2,3,1, and row 1 is then Clip 3, the one
    // removed.
    list->clickButton(0, PasteQueueRowButton::moveLater);
    EXPECT_EQ(titles(), QStringLiteral("Clip 2,Clip 1,Clip 3"));
    list->clickButton(2, PasteQueueRowButton::moveEarlier);
    EXPECT_EQ(titles(), QStringLiteral("Clip 2,Clip 3,Clip 1"));
    list->clickButton(1, PasteQueueRowButton::remove);
    EXPECT_EQ(titles(), QStringLiteral("Clip 2,Clip 1"));
    part<QPushButton>(view, "PasteQueueReverseButton")->click();
    EXPECT_EQ(titles(), QStringLiteral("Clip 1,Clip 2"));
    // Collecting is switched on before the clear so that the last check can show that clearing
    // also switches it off.
    part<QCheckBox>(view, "PasteQueueCollectToggle")->click();
    EXPECT_TRUE(model->pasteQueue().isCollecting);
    part<QPushButton>(view, "PasteQueueClearButton")->click();
    EXPECT_TRUE(model->pasteQueue().entries.isEmpty());
    EXPECT_FALSE(part<QCheckBox>(view, "PasteQueueCollectToggle")->isChecked());
}

TEST_F(PasteQueueViewTest, ASensitiveEntryIsMaskedEverywhereItsTitleWouldShow) {
    // The mask needs both settings: reveal requires authentication, and it is not unlocked.
    model->setSensitiveRevealRequiresAuth(true);
    model->setSensitiveRevealUnlocked(false);
    PasteQueueView view(model->pasteQueueState(), model->captureControl(), model->preferences(),
                        PasteQueuePlace::mainWindow);
    model->addToPasteQueue({row(1, QStringLiteral("hunter2 secret"), true), row(2, QStringLiteral("plain"))});
    auto* list = part<PasteQueueList>(view, "PasteQueueList");
    const QModelIndex masked = list->model()->index(0, 0);
    EXPECT_EQ(text(view, "PasteQueueNextTitle"), QStringLiteral("Sensitive content"));
    // The text shown, the tooltip and the text for screen readers are separate ways for the title
    // to get out. They are searched rather than compared whole, because a role may wrap the title,
    // as the tooltip does with its <qt> tags.
    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)}) {
        EXPECT_TRUE(masked.data(role).toString().contains(QStringLiteral("Sensitive content"))) << role;
        EXPECT_FALSE(masked.data(role).toString().contains(QStringLiteral("hunter2"))) << role;
    }
    EXPECT_EQ(masked.data(PasteQueueListModel::SymbolRole).toString(), QStringLiteral("text.alignleft"));
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("plain"));

    // The same index and label are read again after the unlock, so the panel must refresh existing
    // rows without the entry being queued anew.
    model->setSensitiveRevealUnlocked(true);
    EXPECT_EQ(text(view, "PasteQueueNextTitle"), QStringLiteral("hunter2 secret"));
    EXPECT_EQ(masked.data().toString(), QStringLiteral("hunter2 secret"));
}

TEST_F(PasteQueueViewTest, MarkupInATitleShowsLiterally) {
    PasteQueueView view(model->pasteQueueState(), model->captureControl(), model->preferences(),
                        PasteQueuePlace::mainWindow);
    model->addToPasteQueue({row(1, QStringLiteral("<b>x</b>"))});
    auto* title = part<QLabel>(view, "PasteQueueNextTitle");
    // QLabel's default format guesses whether its text is rich and would draw this title as a bold
    // x.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), QStringLiteral("<b>x</b>"));
    const QModelIndex first = part<PasteQueueList>(view, "PasteQueueList")->model()->index(0, 0);
    EXPECT_EQ(first.data().toString(), QStringLiteral("<b>x</b>"));
    // Tooltips guess the format too and have no plain-text setting, so the title is escaped inside
    // <qt> tags: "<b>" becomes "&lt;b&gt;" and is drawn as typed.
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), QStringLiteral("<qt>&lt;b&gt;x&lt;/b&gt;</qt>"));
}

TEST_F(PasteQueueViewTest, TheSidebarPanelPastesAndOffersTheSelection) {
    // Two panels over one model: the differences checked below come from the place and the
    // selection count given to each, not from the queue.
    PasteQueueView sidebar(model->pasteQueueState(), model->captureControl(), model->preferences(),
                           PasteQueuePlace::sidebar, 3);
    PasteQueueView main(model->pasteQueueState(), model->captureControl(), model->preferences(),
                        PasteQueuePlace::mainWindow);
    queue(2);
    EXPECT_EQ(part<QPushButton>(sidebar, "PasteQueueNextButton")->text(), QStringLiteral("Paste Next"));
    EXPECT_EQ(part(sidebar, "PasteQueueNextButton")->toolTip(), QStringLiteral("Paste next queued clip (Ctrl+↩)"));
    EXPECT_EQ(part<QPushButton>(main, "PasteQueueNextButton")->text(), QStringLiteral("Copy Next"));
    EXPECT_EQ(part(main, "PasteQueueNextButton")->toolTip(),
              QStringLiteral("Copy next clip, then press Ctrl+V in your destination app."));
    EXPECT_TRUE(shows(sidebar, "PasteQueueShortcutHint"));
    EXPECT_EQ(text(sidebar, "PasteQueueShortcutHint"), QStringLiteral("Ctrl+↩"));
    EXPECT_TRUE(shows(sidebar, "PasteQueueCopyNextButton"));
    EXPECT_TRUE(shows(sidebar, "PasteQueueAddSelected"));
    EXPECT_EQ(part<QPushButton>(sidebar, "PasteQueueAddSelected")->text(), QStringLiteral("Add Selected (3)"));
    EXPECT_FALSE(shows(main, "PasteQueueAddSelected"));
    // With nothing selected the button goes away instead of reading "Add Selected (0)".
    sidebar.setSelectedCount(0);
    EXPECT_FALSE(shows(sidebar, "PasteQueueAddSelected"));

    // Both panels read one flag.
    model->setPasteQueueExpanded(false);
    // Starting collapsed, a click in the sidebar must expand the main window's panel, and a click
    // there must collapse the sidebar's.
    part<QPushButton>(sidebar, "PasteQueueToggle")->click();
    EXPECT_TRUE(shows(main, "PasteQueueExpanded"));
    part<QPushButton>(main, "PasteQueueToggle")->click();
    EXPECT_FALSE(shows(sidebar, "PasteQueueExpanded"));
}

TEST_F(PasteQueueViewTest, ControlsCarryTheirAccessibilityIdentifiers) {
    // The sidebar with one clip selected is the setup in which the add-selected button is offered,
    // and it is among the names checked.
    PasteQueueView view(model->pasteQueueState(), model->captureControl(), model->preferences(),
                        PasteQueuePlace::sidebar, 1);
    queue(1);
    for (const char* id :
         {"PasteQueue", "PasteQueueToggle", "PasteQueueNextButton", "PasteQueueNextItem", "PasteQueueCollectToggle",
          "PasteQueueAddRecent", "PasteQueueAddSelected", "PasteQueueList"}) {
        // findChild searches descendants and not the object itself, so the panel's own name needs
        // a separate branch.
        QWidget* widget = view.objectName() == QLatin1String(id) ? &view : part(view, id);
        EXPECT_EQ(widget->accessibleName(), QString::fromLatin1(id));
    }
    // The actions are read from the button's menu without opening it, which would need a shown
    // window.
    const QList<QAction*> items = part<QToolButton>(view, "PasteQueueAddRecent")->menu()->actions();
    QStringList titles;
    for (QAction* item : items) titles.append(item->text());
    EXPECT_EQ(titles,
              (QStringList{
                  QStringLiteral("Last 3 copies (oldest first)"), QStringLiteral("Last 5 copies (oldest first)"),
                  QStringLiteral("Last 10 copies (oldest first)"), QStringLiteral("Last 20 copies (oldest first)")}));
}

}  // namespace
