// The sidebar's paste at the cursor against a real X server, hosted as the
// entry hosts it: the hot key, keys typed into the search through the
// keyboard grab, Return, the hand-back to the target and the synthesized
// Ctrl+V arriving in the target's text field. Also the drag handle moving
// the panel, and the unlock form taking a password through the secure path.
#include "DesktopTestSupport.h"
#include "HostedModel.h"

#include "Models/SecurityMode.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/FileSecretStore.h"
#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/Linux/X11/X11Workspace.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppModelDependencies.h"
#include "Views/SidebarSetup.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::activeWindow;
using test::ChildProcess;
using test::xdotoolServingEvents;

class SidebarPasteDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString scratch = test::desktop().scratchPath();
        // A history and files of this test's own.
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        if (vaultPassword.isEmpty()) {
            model = test::makeHostedModel(QStringLiteral("support-") + name, test::HostedClipboard::live);
        } else {
            // A vault of this test's own, quick to derive, unlocked by its password.
            const QString folder = scratch + QStringLiteral("/vault-") + name;
            model = test::makeHostedModel(
                QStringLiteral("support-") + name, test::HostedClipboard::live, SecurityMode::encrypted, [&] {
                    EncryptionManager::Options vaultOptions;
                    vaultOptions.creationIterations = 1000;
                    vaultOptions.service = QStringLiteral("app.kavra.ClipboardManager.desktoptest");
                    vaultOptions.fallbackBaseDir = folder + QStringLiteral("/legacy");
                    auto vault = std::make_shared<EncryptionManager>(
                        std::make_shared<FileSecretStore>(folder + QStringLiteral("/secrets")),
                        std::make_shared<LinuxBiometricAuthenticator>(), vaultOptions);
                    vault->setMode(SecurityMode::encrypted);
                    vault->initializeVault(vaultPassword);
                    vault->lockVault();
                    AppModelDependencies dependencies = AppModelDependencies::makeLive(test::hostedDesktop());
                    dependencies.encryptionManager = vault;
                    dependencies.clipStoreFactory = [vault](const QString& databasePath, const QString& blobsPath) {
                        return std::shared_ptr<ClipStoring>(
                            std::make_shared<ClipStore>(databasePath, blobsPath, vault));
                    };
                    return dependencies;
                });
            ASSERT_NE(model, nullptr);
            model->unlockWithPassword(vaultPassword);
            ASSERT_TRUE(test::waitUntil([&] { return !model->isUnlockInProgress(); }, 20000ms));
            ASSERT_TRUE(model->isUnlocked());
        }
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->store(), nullptr);
        workspace = test::makeHostedWorkspace();

        // Known clips, the last one newest (the first row).
        qint64 time = 1'700'000'000'000;
        for (const char* text : {"third row", "a needle in the history", "second row", "first row"}) {
            const QString clip = QString::fromUtf8(text);
            ids[clip] = test::offMainThread([&] {
                return model->store()
                    ->recordCopy(RecordCopyRequest{.kind = ClipKind::textOnly, .text = clip, .createdAt = ++time})
                    .eventId;
            });
        }

        // Served while xdotool runs: the sidebar is hosted in this process.
        ASSERT_TRUE(target.open(name, test::XdotoolWait::servingEvents, workspace.get()));
        setUpSidebar(*model, SidebarHotkeyManager::shared(), test::hostedSidebarDesktop(workspace));
    }

    void TearDown() override {
        SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
        SidebarHotkeyManager::shared().shutdown();
    }

    bool showByHotKey() {
        if (xdotoolServingEvents({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}) != 0) return false;
        // Keys typed before the keyboard is taken would go to the target.
        return test::waitUntil([] { return SidebarManager::shared().isVisible(); }) &&
               test::waitUntil([&] { return shown() == storedRows(); }) && test::waitUntil([] {
                   const SidebarManager& sidebar = SidebarManager::shared();
                   return sidebar.keyboardActive() && sidebar.keyCaptureState() != SidebarKeyCaptureState::none;
               }) &&
               // Qt's own coordinates of the panel (mapToGlobal) are right once
               // the window manager has told it where the panel stands.
               test::waitUntil([] {
                   SidebarPanel* panel = SidebarManager::shared().panel();
                   const auto* window = dynamic_cast<const QWidget*>(panel);
                   return window && window->geometry() == panel->frame();
               });
    }
    // Rows of the whole history, as the store holds it now.
    qsizetype storedRows() const {
        return test::offMainThread([&] {
            return model->store()->fetchRecentEvents(1000, 0, ClipSortMode::lastActivity, ClipFilterMode::all).size();
        });
    }
    qsizetype shown() const {
        const ResultsController& results = model->sidebarResults();
        return results.canActOnDisplayedResults() ? results.searchResults().size() : -1;
    }
    bool pasted(const QString& clip) {
        return test::offMainThread(
            [&] { return model->store()->fetchEvent(ids.value(clip))->lastPastedAt.has_value(); });
    }
    // The target's presses of V, with their modifier state.
    QStringList vPresses() const {
        QStringList presses;
        for (const QByteArray& line : test::fileContents(target.keyLog).split('\n'))
            if (line.startsWith("press 76 ")) presses << QString::fromLatin1(line.mid(6));
        return presses;
    }

    // Set by a fixture that needs an encrypted history; empty: a plain one.
    QString vaultPassword;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<X11Workspace> workspace;
    QHash<QString, qint64> ids;
    test::TargetField target;
};

TEST_F(SidebarPasteDesktopTest, TypedSearchThenEnterPastesTheMatchIntoTheTarget) {
    ASSERT_TRUE(showByHotKey());
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("type"), QStringLiteral("needle")}), 0);
    ASSERT_TRUE(
        test::waitUntil([&] { return model->sidebarResults().searchQuery() == QStringLiteral("needle"); }, 10000ms))
        << "query \"" << model->sidebarResults().searchQuery().toStdString() << "\", the target's field \""
        << test::fileContents(target.fieldFile).toStdString() << "\"";
    ASSERT_TRUE(test::waitUntil([&] { return shown() == 1; }));
    EXPECT_EQ(activeWindow(), target.window);
    EXPECT_TRUE(test::fileContents(target.fieldFile).isEmpty());  // nothing of the typing reached it
    if (qEnvironmentVariableIsSet("KAVRA_UPDATE_SCREENSHOTS")) {
        const QString shot = QStringLiteral(KAVRA_SOURCE_DIR "/docs/screenshots/sidebar-search.png");
        test::waitUntil([] { return false; }, 300ms);
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    }

    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(target.fieldFile) == "a needle in the history"; }));
    EXPECT_TRUE(test::waitUntil([&] { return pasted(QStringLiteral("a needle in the history")); }));
    EXPECT_FALSE(SidebarManager::shared().isVisible());
    EXPECT_EQ(activeWindow(), target.window);
}

TEST_F(SidebarPasteDesktopTest, AnotherWindowComingUpHidesAnAutoHidingSidebarAndAClickInsideDoesNot) {
    ChildProcess other;
    ASSERT_TRUE(other.start(test::helperPath("kavra_textfieldwindow"),
                            {test::desktop().scratchPath() + QStringLiteral("/other.txt")},
                            ChildProcess::Output::captured));
    const auto ready = other.readLine(30000ms);
    ASSERT_TRUE(ready && ready->startsWith("ready "));
    const QString otherWindow = QString::fromLatin1(ready->mid(6).trimmed());
    // Once the other window has been in front, the window manager has managed
    // it and will not bring it up as new after the target's activation; the
    // show must find the target in front for the other's activation to count.
    ASSERT_TRUE(test::activateWindow(otherWindow, test::XdotoolWait::servingEvents));
    ASSERT_TRUE(test::activateWindow(target.window, test::XdotoolWait::servingEvents));

    ASSERT_TRUE(showByHotKey());
    ASSERT_EQ(activeWindow(), target.window);
    // The panel slides and fades in: its frame is final once it is opaque.
    ASSERT_TRUE(test::waitUntil([] { return SidebarManager::shared().panel()->alpha() == 1.0; }));
    const QPoint inside = SidebarManager::shared().panel()->frame().center();
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("mousemove"), QString::number(inside.x()),
                                    QString::number(inside.y()), QStringLiteral("click"), QStringLiteral("1")}),
              0);
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(SidebarManager::shared().isVisible());

    ASSERT_TRUE(test::activateWindow(otherWindow, test::XdotoolWait::servingEvents));
    EXPECT_TRUE(test::waitUntil([] { return !SidebarManager::shared().isVisible(); }));
}

TEST_F(SidebarPasteDesktopTest, APinnedSidebarStaysShownAndGivesItsKeyboardBackOnAClickOutside) {
    model->setSidebarAutoHide(false);
    ASSERT_TRUE(showByHotKey());
    ASSERT_TRUE(SidebarManager::shared().keyboardActive());
    // Qt can be told of a moment's position while the window manager moves
    // the panel into place (its frame at the screen's corner): the press
    // below lies there, yet outside the panel where it stands.
    auto* panel = dynamic_cast<QWidget*>(SidebarManager::shared().panel());
    ASSERT_NE(panel, nullptr);
    const QRect placed = SidebarManager::shared().panel()->frame();
    ASSERT_GT(placed.x(), 0);
    {
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr),
                                                                               &xcb_disconnect);
        xcb_configure_notify_event_t stale{};
        stale.response_type = XCB_CONFIGURE_NOTIFY;
        stale.event = stale.window = static_cast<xcb_window_t>(panel->winId());
        stale.width = static_cast<std::uint16_t>(placed.width());
        stale.height = static_cast<std::uint16_t>(placed.height());
        xcb_send_event(c.get(), 0, stale.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&stale));
        std::free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
    }
    // A press in the application in front.
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("mousemove"), QStringLiteral("--window"), target.window,
                                    QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("click"),
                                    QStringLiteral("1")}),
              0);
    EXPECT_TRUE(test::waitUntil([] { return !SidebarManager::shared().keyboardActive(); }));
    EXPECT_TRUE(SidebarManager::shared().isVisible());
    EXPECT_EQ(SidebarManager::shared().panel()->frame(), placed);
    // Qt is told the true position again.
    EXPECT_TRUE(test::waitUntil([&] { return panel->geometry() == placed; }))
        << panel->geometry().x() << "," << panel->geometry().y() << " " << panel->geometry().width() << "x"
        << panel->geometry().height() << " placed " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
        << placed.height();
    // Typing goes to the application in front again.
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("type"), QStringLiteral("xy")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(target.fieldFile).endsWith("xy"); }));
    EXPECT_EQ(model->sidebarResults().searchQuery(), QString());
}

TEST_F(SidebarPasteDesktopTest, ShiftReturnPastesTheTextAloneWithCtrlVWithoutShift) {
    ASSERT_TRUE(showByHotKey());
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("keydown"), QStringLiteral("shift")}), 0);
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(target.fieldFile) == "first row"; }));
    xdotoolServingEvents({QStringLiteral("keyup"), QStringLiteral("shift")});
    EXPECT_TRUE(test::waitUntil([&] { return !vPresses().isEmpty(); }));
    EXPECT_EQ(vPresses(), QStringList{QStringLiteral("76 4")});  // Control alone
    EXPECT_TRUE(test::waitUntil([&] { return pasted(QStringLiteral("first row")); }));
}

TEST_F(SidebarPasteDesktopTest, WhileLockedEnterPastesNothingAndTheClipboardStays) {
    ASSERT_TRUE(test::xclipCopy("left alone"));
    ASSERT_TRUE(showByHotKey());
    model->setUnlocked(false);
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    test::waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(test::xclipPaste(QStringLiteral("UTF8_STRING")).value_or(QByteArray()), QByteArray("left alone"));
    EXPECT_FALSE(test::fileContents(target.fieldFile).contains("row"));
    EXPECT_FALSE(pasted(QStringLiteral("first row")));
}

}  // namespace
}  // namespace kavra

namespace kavra {
namespace {

TEST_F(SidebarPasteDesktopTest, DownDownEnterPastesTheThirdRow) {
    ASSERT_TRUE(showByHotKey());
    // The sidebar opens on the first row, out of the search field.
    const QString third = model->sidebarResults().searchResults().at(2).textContent.value_or(QString());
    ASSERT_EQ(third, QStringLiteral("a needle in the history"));
    ASSERT_EQ(xdotoolServingEvents(
                  {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}),
              0);
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(target.fieldFile) == third.toUtf8(); }));
    EXPECT_TRUE(test::waitUntil([&] { return pasted(third); }));
    EXPECT_FALSE(pasted(QStringLiteral("first row")));
    EXPECT_FALSE(pasted(QStringLiteral("second row")));
    EXPECT_FALSE(SidebarManager::shared().isVisible());
}

TEST_F(SidebarPasteDesktopTest, DraggingTheHandlePastTheLeftEdgeMovesThePanelThereAndStoresIt) {
    ASSERT_TRUE(showByHotKey());
    SidebarManager& sidebar = SidebarManager::shared();
    auto* panel = dynamic_cast<QWidget*>(sidebar.panel());
    ASSERT_NE(panel, nullptr);
    const QWidget* handle = panel->findChild<QWidget*>(QStringLiteral("SidebarDragHandle"));
    ASSERT_NE(handle, nullptr);
    const QRect screen = panel->screen()->geometry();
    ASSERT_GT(sidebar.panel()->frame().left(), screen.left()) << "it shows at the right edge";
    const QPoint grip = handle->mapToGlobal(handle->rect().center());
    const QString y = QString::number(grip.y());

    // Pressed on the handle, then moved in steps to the screen's left edge and let go.
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("mousemove"), QString::number(grip.x()), y}), 0);
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("mousedown"), QStringLiteral("1")}), 0);
    for (const int x : {grip.x() - 5, grip.x() / 2, screen.left()}) {
        ASSERT_EQ(xdotoolServingEvents({QStringLiteral("mousemove"), QString::number(x), y}), 0);
        test::waitUntil([] { return false; }, 100ms);
    }
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("mouseup"), QStringLiteral("1")}), 0);

    EXPECT_TRUE(test::waitUntil([&] { return !sidebar.isDragging(); }));
    EXPECT_TRUE(test::waitUntil([&] { return sidebar.panel()->frame().left() == screen.left(); }))
        << sidebar.panel()->frame().left();
    EXPECT_EQ(sidebar.preferredEdgeValue(), SidebarPlacementEdge::left);
    EXPECT_EQ(sidebar.preferredEdgePaddingValue(), 0.0);
    EXPECT_EQ(UserDefaults::standard().stringValue(SidebarLayout::preferredEdgeKey), QStringLiteral("left"));
    EXPECT_EQ(UserDefaults::standard().doubleValue(SidebarLayout::preferredEdgePaddingKey).value_or(0), 0.0);
}

class SidebarUnlockDesktopTest : public SidebarPasteDesktopTest {
protected:
    SidebarUnlockDesktopTest() { vaultPassword = QStringLiteral("correct horse"); }
};

TEST_F(SidebarUnlockDesktopTest, APasswordTypedIntoTheLockedSidebarUnlocksItAndGoesNowhereElse) {
    ASSERT_TRUE(showByHotKey());
    model->lockForReauthentication();
    ASSERT_FALSE(model->isUnlocked());
    // The secure path: the panel takes the focus, and its password field has it.
    const auto passwordField = [] {
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return field && field->echoMode() == QLineEdit::Password ? field : nullptr;
    };
    ASSERT_TRUE(test::waitUntil([&] { return passwordField() != nullptr && activeWindow() != target.window; }));

    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("type"), vaultPassword}), 0);
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return model->isUnlocked(); }, 20000ms));
    EXPECT_EQ(model->sidebarResults().searchQuery(), QString());
    EXPECT_TRUE(test::fileContents(target.fieldFile).isEmpty());
    // Only the hot key's modifiers, pressed before it fired, reached the target.
    QStringList reached;
    for (const QByteArray& line : test::fileContents(target.keyLog).split('\n'))
        if (!line.isEmpty() && !line.contains(" ffe3 ") && !line.contains(" ffe9 "))
            reached << QString::fromLatin1(line);
    EXPECT_EQ(reached, QStringList());
    EXPECT_FALSE(pasted(QStringLiteral("first row")));
}

}  // namespace
}  // namespace kavra
