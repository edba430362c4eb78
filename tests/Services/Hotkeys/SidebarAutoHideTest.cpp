/*
 * Drives the sidebar with focus changes, pointer presses and drags and checks when it hides, who
 * holds the keyboard and where it docks. Events go into the fake workspace, press monitor and
 * panel; the manager's reaction is often queued on the virtual clock, so a test advances the clock
 * before it looks at the result. The tests share the wiring of SidebarKeyTest and add a counter
 * for the notification of a changed layout.
 */
#include "Services/Hotkeys/SidebarFixture.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

class SidebarAutoHideTest : public SidebarKeyTest {
protected:
    // The model and manager must exist before a test shows anything. The callback captures this
    // test, and the notification centre is shared by the process, so the destructor has to take
    // the observer out again.
    SidebarAutoHideTest() {
        makeSidebarModel();
        layoutObserver = NotificationCenter::shared().addObserver(sidebarCommand::sidebarPreferredLayoutDidChange,
                                                                  [this] { ++layoutChanges; });
    }
    ~SidebarAutoHideTest() override { NotificationCenter::shared().removeObserver(layoutObserver); }

    // The 300 ms let the show run to its end, so that later events meet a sidebar that is fully
    // up.
    void showByHotkey() {
        manager->toggleSidebarFromHotkey();
        advance(300ms);
    }
    // Left of the panel, which covers x from 1400 in its first position.
    QPoint outside() const { return QPoint(200, 500); }
    QPoint inside() const { return panel->currentFrame.center(); }

    // Differs in window and process from both the target and our own window, so it counts as
    // another application.
    const RunningApplication other = sidebarTestApplication(0x500001, 5151);
    NotificationCenter::Token layoutObserver = 0;
    int layoutChanges = 0;
};

}  // namespace

TEST_F(SidebarAutoHideTest, AnAutoHidingSidebarHidesWhenAnotherApplicationComesUpOrIsClicked) {
    showByHotkey();
    // Our window was registered with the workspace as our own, so its coming to the front does not
    // count as leaving the sidebar.
    workspace->setFrontmost(ourWindow);  // the panel taking the focus
    advance(0ms);
    EXPECT_TRUE(manager->isVisible());
    presses->press(inside());
    EXPECT_TRUE(manager->isVisible());
    workspace->setFrontmost(other);
    EXPECT_TRUE(manager->isVisible());  // one turn later
    advance(500ms);
    EXPECT_FALSE(manager->isVisible());
    EXPECT_FALSE(presses->isStarted());  // the hide removed the observers

    // The hide removed the observers, so a press that hides the sidebar now also proves that a new
    // show puts them back.
    showByHotkey();
    presses->press(outside());
    advance(500ms);
    EXPECT_FALSE(manager->isVisible());
}

// The application in front at the show, its activation reported late: the
// sidebar stays; another one then hides it.
TEST_F(SidebarAutoHideTest, ALateReportOfTheApplicationInFrontKeepsAnAutoHidingSidebar) {
    showByHotkey();
    // The fixture already put this target in front before the show, so the report names nothing
    // new.
    workspace->setFrontmost(target);
    advance(500ms);
    EXPECT_TRUE(manager->isVisible());
    workspace->setFrontmost(other);
    advance(500ms);
    EXPECT_FALSE(manager->isVisible());
}

// Applications with no X11 window (native Wayland ones, and ours through
// XWayland as the compositor lists it) are told apart by the workspace's key:
// another one coming up hides the sidebar, the one in front at the show and
// our own do not, and ours is never where a paste goes.
TEST_F(SidebarAutoHideTest, ApplicationsWithoutAnX11WindowAreToldApart) {
    // Leaves window and pid at their defaults, so the key alone is meant to tell these
    // applications apart.
    const auto native = [](std::uint64_t key, const char* id) {
        RunningApplication app;
        app.windowKey = key;
        app.bundleIdentifier = QString::fromLatin1(id);
        return app;
    };
    const RunningApplication editor = native(11, "org.example.Editor");
    const RunningApplication terminal = native(12, "org.example.Terminal");
    const RunningApplication ours = native(13, "kavra");
    // Registered before the show: key 13 must already be known as ours when it comes to the front.
    workspace->ownWindowKeys.insert(ours.windowKey);
    workspace->setFrontmost(editor);
    showByHotkey();
    workspace->setFrontmost(ours);
    advance(0ms);
    EXPECT_TRUE(manager->isVisible());
    // Captured while our own window is in front, yet the answer is the editor, key 11, which was
    // there at the show.
    const auto destination = manager->capturePasteDestination();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->windowKey, editor.windowKey);
    workspace->setFrontmost(editor);  // its activation reported late
    advance(500ms);
    EXPECT_TRUE(manager->isVisible());
    workspace->setFrontmost(terminal);
    advance(500ms);
    EXPECT_FALSE(manager->isVisible());
}

TEST_F(SidebarAutoHideTest, APinnedSidebarTakesAndGivesBackTheKeyboardByClicks) {
    model->setSidebarAutoHide(false);
    // The steps act on one sidebar in turn, each starting from the state the one before left, so
    // their order cannot be changed freely.
    struct Step {
        const char* event;
        std::function<void()> act;
        bool visible;
        bool keyboard;
    };
    // A show by hot key takes the keyboard and the other show does not. A click elsewhere gives it
    // up without hiding, a click into the panel takes it back, and switching auto-hide on or off
    // takes or releases it.
    const Step steps[] = {
        {"hot key shows", [&] { showByHotkey(); }, true, true},
        {"click outside, in another application", [&] { presses->press(outside()); }, true, false},
        {"another application comes up",
         [&] {
             workspace->setFrontmost(other);
             advance(0ms);
         },
         true, false},
        {"click into the panel", [&] { panel->press(); }, true, true},
        {"hide", [&] { manager->hideSidebar(SidebarManager::HideAnimation::immediately); }, false, false},
        {"other show",
         [&] {
             manager->toggleSidebar();
             advance(300ms);
         },
         true, false},
        {"pin button turns auto-hide on",
         [&] {
             model->setSidebarAutoHide(true);
             manager->handleAutoHideModeChanged();
         },
         true, true},
        {"pin button turns it off",
         [&] {
             model->setSidebarAutoHide(false);
             manager->handleAutoHideModeChanged();
         },
         true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.event);
        step.act();
        EXPECT_EQ(manager->isVisible(), step.visible);
        // Manager, model and key capture each hold this state. They have to agree after every
        // step, or keys would go to the wrong place.
        EXPECT_EQ(manager->keyboardActive(), step.keyboard);
        EXPECT_EQ(model->sidebarKeyboardActive(), step.keyboard);
        EXPECT_EQ(capture->isCapturing(), step.keyboard);
    }
}

TEST_F(SidebarAutoHideTest, ADragSnapsToTheNearerEdgeAndStoresItsGap) {
    showByHotkey();
    // Docked right: 1920 - 520 = 1400. The height is that of the screen's available area, 1050,
    // not the full 1080.
    ASSERT_EQ(panel->currentFrame, QRect(1400, 0, 520, 1050));
    struct Row {
        const char* name;
        double translation;
        QString edge;
        double padding;
    };
    // Each row starts where the last one ended. From 1400, -5000 is stopped at x 0, left with gap
    // 0. From 0, 700 leaves 700 on both sides (1920 - 700 - 520), and the tie goes to the right.
    // From 700, 400 gives x 1100 and a right gap of 300.
    const Row rows[] = {
        {"past the left edge", -5000, QStringLiteral("left"), 0},
        {"exactly in the middle", 700, QStringLiteral("right"), 700},
        {"300 from the right edge", 400, QStringLiteral("right"), 300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = layoutChanges;
        manager->beginSidebarDrag();
        // Translations count from the start of the drag and do not add up: half and then the whole
        // of 700 ends at 700, not at 1050.
        manager->updateSidebarDrag(row.translation / 2);
        EXPECT_TRUE(manager->isDragging());
        manager->endSidebarDrag(row.translation);
        EXPECT_FALSE(manager->isDragging());
        EXPECT_EQ(panel->currentFrame.y(), 0);
        EXPECT_EQ(panel->currentFrame.height(), 1050);
        EXPECT_EQ(defaults().stringValue(SidebarLayout::preferredEdgeKey), row.edge);
        EXPECT_EQ(manager->preferredEdgePaddingValue(), row.padding);
        EXPECT_EQ(layoutChanges, before + 1);
        advance(20ms);  // laid out again at the stored gap
    }
    EXPECT_EQ(panel->currentFrame.x(), 1920 - 520 - 300);

    // Released where it already is: nothing written, nothing posted.
    const int before = layoutChanges;
    // A move of 0.4 is less than a pixel and counts as no move, so the stored gap of 300 stays.
    manager->beginSidebarDrag();
    manager->endSidebarDrag(0.4);
    EXPECT_EQ(layoutChanges, before);
    EXPECT_EQ(manager->preferredEdgePaddingValue(), 300);
}

TEST_F(SidebarAutoHideTest, AHideDuringADragDropsIt) {
    showByHotkey();
    manager->beginSidebarDrag();
    manager->updateSidebarDrag(-100);
    manager->hideSidebar(SidebarManager::HideAnimation::immediately);
    EXPECT_FALSE(manager->isDragging());
    // The release can still arrive after the hide. With no drag under way it has to change
    // nothing, hence the zero count below.
    manager->endSidebarDrag(-100);
    EXPECT_FALSE(manager->isDragging());
    EXPECT_EQ(layoutChanges, 0);
}
