// The sidebar's paste at the cursor against a real X server, hosted as the
// entry hosts it: the hot key, keys typed into the search through the
// keyboard grab, Return, the hand-back to the target and the synthesized
// Ctrl+V arriving in the target's text field.
#include "HostedModel.h"

#include "Platform/KeyCodes.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Views/SidebarSetup.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <thread>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::activeWindow;
using test::ChildProcess;
using test::offMainThread;
using test::xdotool;

class SidebarPasteDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A history and files of this test's own.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        model = test::makeHostedModel(QStringLiteral("support-") + name, test::HostedClipboard::live);
        ASSERT_NE(model, nullptr);
        workspace = test::makeHostedWorkspace();

        // Known clips, the last one newest (the first row).
        qint64 time = 1'700'000'000'000;
        for (const char* text : {"third row", "a needle in the history", "second row", "first row"}) {
            const QString clip = QString::fromUtf8(text);
            ids[clip] = offMainThread([&] {
                return model->store()
                    ->recordCopy(RecordCopyRequest{.kind = ClipKind::textOnly, .text = clip, .createdAt = ++time})
                    .eventId;
            });
        }

        ASSERT_TRUE(target.open(name));
        targetWindow = target.window;
        fieldFile = target.fieldFile;
        keyLog = target.keyLog;
        setUpSidebar(*model, workspace);
    }

    void TearDown() override {
        SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
        SidebarHotkeyManager::shared().shutdown();
    }

    bool showByHotKey() {
        if (xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}) != 0) return false;
        // Keys typed before the keyboard is taken would go to the target.
        return test::waitUntil([] { return SidebarManager::shared().isVisible(); }) &&
               test::waitUntil([&] { return shown() >= ids.size(); }) && test::waitUntil([] {
                   const SidebarManager& sidebar = SidebarManager::shared();
                   return sidebar.keyboardActive() && sidebar.keyCaptureState() != SidebarKeyCaptureState::none;
               });
    }
    qsizetype shown() const {
        const ResultsController& results = model->sidebarResults();
        return results.canActOnDisplayedResults() ? results.searchResults().size() : -1;
    }
    bool pasted(const QString& clip) {
        return offMainThread([&] { return model->store()->fetchEvent(ids.value(clip))->lastPastedAt.has_value(); });
    }
    // The target's presses of V, with their modifier state.
    QStringList vPresses() const {
        QStringList presses;
        for (const QByteArray& line : test::fileContents(keyLog).split('\n'))
            if (line.startsWith("press 76 ")) presses << QString::fromLatin1(line.mid(6));
        return presses;
    }

    std::unique_ptr<AppModel> model;
    std::shared_ptr<X11Workspace> workspace;
    QHash<QString, qint64> ids;
    test::TargetField target;
    QString targetWindow;
    QString fieldFile;
    QString keyLog;
};

TEST_F(SidebarPasteDesktopTest, TypedSearchThenEnterPastesTheMatchIntoTheTarget) {
    ASSERT_TRUE(showByHotKey());
    ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("needle")}), 0);
    ASSERT_TRUE(
        test::waitUntil([&] { return model->sidebarResults().searchQuery() == QStringLiteral("needle"); }, 10000ms));
    ASSERT_TRUE(test::waitUntil([&] { return shown() == 1; }));
    EXPECT_EQ(activeWindow(), targetWindow);
    EXPECT_TRUE(test::fileContents(fieldFile).isEmpty());  // nothing of the typing reached it
    if (qEnvironmentVariableIsSet("KAVRA_UPDATE_SCREENSHOTS")) {
        const QString shot = QStringLiteral(KAVRA_SOURCE_DIR "/docs/screenshots/sidebar-search.png");
        test::waitUntil([] { return false; }, 300ms);
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    }

    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(fieldFile) == "a needle in the history"; }));
    EXPECT_TRUE(test::waitUntil([&] { return pasted(QStringLiteral("a needle in the history")); }));
    EXPECT_FALSE(SidebarManager::shared().isVisible());
    EXPECT_EQ(activeWindow(), targetWindow);
}

TEST_F(SidebarPasteDesktopTest, AnotherWindowComingUpHidesAnAutoHidingSidebarAndAClickInsideDoesNot) {
    ChildProcess other;
    ASSERT_TRUE(other.start(test::helperPath("kavra_textfieldwindow"),
                            {test::desktop().scratchPath() + QStringLiteral("/other.txt")},
                            ChildProcess::Output::captured));
    const auto ready = other.readLine(10000ms);
    ASSERT_TRUE(ready && ready->startsWith("ready "));
    const QString otherWindow = QString::fromLatin1(ready->mid(6).trimmed());
    ASSERT_EQ(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), targetWindow}), 0);

    ASSERT_TRUE(showByHotKey());
    const QPoint inside = SidebarManager::shared().panel()->frame().center();
    ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
                       QStringLiteral("click"), QStringLiteral("1")}),
              0);
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(SidebarManager::shared().isVisible());

    ASSERT_EQ(xdotool({QStringLiteral("windowactivate"), otherWindow}), 0);
    EXPECT_TRUE(test::waitUntil([] { return !SidebarManager::shared().isVisible(); }));
}

TEST_F(SidebarPasteDesktopTest, APinnedSidebarStaysShownAndGivesItsKeyboardBackOnAClickOutside) {
    model->setSidebarAutoHide(false);
    ASSERT_TRUE(showByHotKey());
    ASSERT_TRUE(SidebarManager::shared().keyboardActive());
    // A press in the application in front.
    ASSERT_EQ(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), targetWindow, QStringLiteral("10"),
                       QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")}),
              0);
    EXPECT_TRUE(test::waitUntil([] { return !SidebarManager::shared().keyboardActive(); }));
    EXPECT_TRUE(SidebarManager::shared().isVisible());
    // Typing goes to the application in front again.
    ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("xy")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(fieldFile).endsWith("xy"); }));
    EXPECT_EQ(model->sidebarResults().searchQuery(), QString());
}

TEST_F(SidebarPasteDesktopTest, ShiftReturnPastesTheTextAloneWithCtrlVWithoutShift) {
    ASSERT_TRUE(showByHotKey());
    ASSERT_EQ(xdotool({QStringLiteral("keydown"), QStringLiteral("shift")}), 0);
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(fieldFile) == "first row"; }));
    xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
    EXPECT_TRUE(test::waitUntil([&] { return !vPresses().isEmpty(); }));
    EXPECT_EQ(vPresses(), QStringList{QStringLiteral("76 4")});  // Control alone
    EXPECT_TRUE(test::waitUntil([&] { return pasted(QStringLiteral("first row")); }));
}

TEST_F(SidebarPasteDesktopTest, WhileLockedEnterPastesNothingAndTheClipboardStays) {
    ASSERT_TRUE(test::xclipCopy("left alone"));
    ASSERT_TRUE(showByHotKey());
    model->setUnlocked(false);
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    test::waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(test::xclipPaste(QStringLiteral("UTF8_STRING")).value_or(QByteArray()), QByteArray("left alone"));
    EXPECT_FALSE(test::fileContents(fieldFile).contains("row"));
    EXPECT_FALSE(pasted(QStringLiteral("first row")));
}

}  // namespace
}  // namespace kavra
