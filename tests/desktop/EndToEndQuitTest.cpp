// The real application's quit with long work in flight, as a logout asks for
// it (SIGTERM, then a kill a few seconds later): during a long history
// import it ends promptly, every copy recorded before is kept and the import
// is either wholly there or wholly absent, in a sound file; while another
// program holds CLIPBOARD_MANAGER and never answers, the clipboard's
// hand-over waits for it only briefly.
#include "EndToEndFixture.h"
#include "support/AccessibleTree.h"
#include "support/ExportFiles.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::AccessibleNode;
using test::ChildProcess;
using test::KavraAppRun;
using test::waitUntil;
using test::xdotool;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");
// Generous for a sanitized build on a loaded machine; the figures measured
// by hand are far below it, and the unbounded waits far above.
constexpr auto kQuitBound = 10000ms;

bool typeText(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text}) == 0;
}

void printQuit(const char* what, std::chrono::milliseconds took) {
    std::printf("quit %s: %lld ms\n", what, static_cast<long long>(took.count()));
}

// --- During a long import ---

class EndToEndQuitDuringImportTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        bus_ = test::AccessibilityBus::start(&error);
        ASSERT_TRUE(bus_) << error.toStdString();
        startApp({.name = QStringLiteral("quit-import"), .environment = bus_->environment()});
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        bus_.reset();
    }

    // The showing nodes of our top-level window titled `title`; empty while
    // it is not shown.
    static QList<AccessibleNode> windowNodes(const QString& title) {
        const auto frame = test::viewableWindow(title, test::WindowRole::normal);
        if (!frame) return {};
        return test::windowAt(bus_->showingNodes(app_->pid()), frame->frame.center());
    }
    // The first push button named `name` after the node named `after`.
    static std::optional<AccessibleNode> buttonAfter(const QList<AccessibleNode>& nodes, const QString& after,
                                                     const QString& name) {
        bool passed = false;
        for (const AccessibleNode& node : nodes) {
            passed = passed || node.name == after;
            if (passed && node.role == QLatin1String("push button") && node.name == name) return node;
        }
        return std::nullopt;
    }

    static inline std::unique_ptr<test::AccessibilityBus> bus_;
};

MigratableClip importedClip(int index) {
    MigratableClip clip;
    clip.kind = ClipKind::textOnly;
    clip.text = QStringLiteral("imported clip %1 of a long import").arg(index, 6, 10, QLatin1Char('0'));
    MigratableEvent event;
    event.type = ClipEventType::copy;
    event.time = 1700000000000 + index;
    event.appName = QStringLiteral("Editor");
    clip.events = {event};
    return clip;
}

TEST_F(EndToEndQuitDuringImportTest, SigtermEndsPromptlyAndTheImportIsWhollyThereOrWhollyAbsent) {
    for (const char* text : {"kept 1 before the import", "kept 2 before the import", "kept 3 before the import"})
        ASSERT_TRUE(copyAndWait(text));
    const QList<QByteArray> before = history_->copiedTexts();

    // Far more clips than an import takes in before the quit comes.
    constexpr int kClips = 120000;
    QList<MigratableClip> clips;
    clips.reserve(kClips);
    for (int i = 0; i < kClips; ++i) clips.append(importedClip(i));
    const QString file = app_->folder() + QStringLiteral("/long-import.kavra");
    ASSERT_TRUE(test::writeFile(file, test::exportFileBytes(clips)));
    clips.clear();

    // Settings, Data, Import History, the confirmation, the file.
    const auto main = test::viewableWindow(kTitle, test::WindowRole::normal);
    ASSERT_TRUE(main);
    ASSERT_TRUE(test::activateWindow(QString::number(main->id)));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}), 0);
    const QString settings = QStringLiteral("Settings");
    std::optional<AccessibleNode> dataTab;
    ASSERT_TRUE(waitUntil(
        [&] { return (dataTab = test::findNode(windowNodes(settings), QStringLiteral("Data"))).has_value(); }));
    ASSERT_TRUE(test::click(*dataTab));
    std::optional<AccessibleNode> import;
    ASSERT_TRUE(waitUntil([&] {
        import = buttonAfter(windowNodes(settings), QStringLiteral("Import History"), QStringLiteral("Import"));
        return import.has_value();
    }));
    // The section scrolled into view: its button stands still where it is clicked.
    ASSERT_TRUE(waitUntil([&] {
        const auto now = buttonAfter(windowNodes(settings), QStringLiteral("Import History"), QStringLiteral("Import"));
        const bool settled = now && now->extents == import->extents;
        import = now;
        return settled;
    }));
    ASSERT_TRUE(test::click(*import));
    std::optional<AccessibleNode> confirm;
    ASSERT_TRUE(waitUntil([&] {
        const QList<AccessibleNode> nodes = bus_->showingNodes(app_->pid());
        confirm = buttonAfter(nodes, QStringLiteral("Imported clips will be merged into your current history."),
                              QStringLiteral("Import"));
        return confirm.has_value();
    }));
    ASSERT_TRUE(test::click(*confirm));
    // The file dialog's name field has the keyboard.
    ASSERT_TRUE(waitUntil([&] {
        const QList<AccessibleNode> nodes = bus_->showingNodes(app_->pid());
        return test::showsText(nodes, QStringLiteral("File name:")) ||
               test::showsText(nodes, QStringLiteral("Look in:"));
    }));
    ASSERT_TRUE(typeText(file));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
    ASSERT_TRUE(waitUntil([&] { return test::showsText(windowNodes(settings), QStringLiteral("Importing History")); }))
        << app_->log().right(4000).toStdString();

    std::chrono::milliseconds took{};
    EXPECT_EQ(app_->quit(30000ms, &took), 0);
    printQuit("during a long import", took);
    RecordProperty("quitDuringImportMs", static_cast<int>(took.count()));
    EXPECT_LT(took, kQuitBound) << app_->log().right(4000).toStdString();

    EXPECT_TRUE(history_->isIntact());
    const QList<QByteArray> after = history_->copiedTexts();
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(after.mid(0, before.size()), before);
    qsizetype imported = 0;
    for (const QByteArray& text : after) imported += text.startsWith("imported clip ");
    EXPECT_TRUE(imported == 0 || imported == kClips) << imported << " of " << kClips;
    std::printf("imported before the quit: %lld of %d\n", static_cast<long long>(imported), kClips);
}

// --- A clipboard manager that never answers ---

// Holds CLIPBOARD_MANAGER on a connection of its own and never reads its
// events, so the hand-over's request stays unanswered; counts the requests
// that reached it.
class SilentClipboardManager {
public:
    SilentClipboardManager() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        manager_ = atom("CLIPBOARD_MANAGER");
        xcb_set_selection_owner(c_, window_, manager_, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    ~SilentClipboardManager() { xcb_disconnect(c_); }

    bool owns() {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, manager_), nullptr);
        const bool owned = reply && reply->owner == window_;
        std::free(reply);
        return owned;
    }
    // The CLIPBOARD's owner now.
    xcb_window_t clipboardOwner() {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom("CLIPBOARD")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return owner;
    }
    // The SAVE_TARGETS requests that came, read now without answering them.
    int saveRequests() {
        const xcb_atom_t saveTargets = atom("SAVE_TARGETS");
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST &&
                reinterpret_cast<xcb_selection_request_event_t*>(event)->target == saveTargets)
                ++saveRequests_;
            std::free(event);
        }
        return saveRequests_;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    }

    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    int saveRequests_ = 0;
};

class EndToEndQuitWithSilentClipboardManagerTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() { startApp({.name = QStringLiteral("quit-clipboard-manager")}); }
};

TEST_F(EndToEndQuitWithSilentClipboardManagerTest, SigtermEndsPromptlyWhileTheManagerNeverAnswers) {
    SilentClipboardManager manager;
    ASSERT_TRUE(manager.owns());
    ChildProcess target;
    const QString targetWindow = test::startHelperWindow(
        target, "kavra_textfieldwindow", {test::desktop().scratchPath() + QStringLiteral("/manager-field.txt")});
    ASSERT_FALSE(targetWindow.isEmpty());
    ASSERT_TRUE(copyAndWait("held by kavra at its quit"));
    const xcb_window_t xclipOwner = manager.clipboardOwner();

    // The sidebar's Return on the newest clip writes it back: the
    // application owns the CLIPBOARD from then on.
    const QString title = kTitle;
    const auto sidebarShown = [&] { return test::viewableWindow(title, test::WindowRole::tool).has_value(); };
    bool owned = false;
    for (int round = 0; round < 3 && !owned; ++round) {
        ASSERT_TRUE(test::activateWindow(targetWindow));
        test::KeyboardGrabWatch grab(targetWindow.toUInt());
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}), 0);
        ASSERT_TRUE(waitUntil([&] { return sidebarShown() && grab.grabbedAway(); }));
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
        if (!waitUntil([&] { return !sidebarShown(); })) {
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            ASSERT_TRUE(waitUntil([&] { return !sidebarShown(); }));
            continue;
        }
        owned = waitUntil(
            [&] {
                const xcb_window_t owner = manager.clipboardOwner();
                return owner != XCB_NONE && owner != xclipOwner;
            },
            10000ms);
    }
    ASSERT_TRUE(owned);

    std::chrono::milliseconds took{};
    EXPECT_EQ(app_->quit(30000ms, &took), 0);
    printQuit("with a silent clipboard manager", took);
    RecordProperty("quitWithSilentManagerMs", static_cast<int>(took.count()));
    EXPECT_GE(manager.saveRequests(), 1);  // it was asked, and did not answer
    // Qt's own hand-over alone waits 5 s for it.
    EXPECT_LT(took, 4500ms) << app_->log().right(4000).toStdString();
    EXPECT_TRUE(app_->logged("The clipboard manager did not answer")) << app_->log().right(4000).toStdString();
}

}  // namespace
}  // namespace kavra
