// The real application's quit as a logout asks for it (SIGTERM, then a kill
// a few seconds later): while another program holds CLIPBOARD_MANAGER and
// never answers, the clipboard's hand-over waits for it only briefly.
#include "EndToEndFixture.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::waitUntil;
using test::xdotool;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

void printQuit(const char* what, std::chrono::milliseconds took) {
    std::printf("quit %s: %lld ms\n", what, static_cast<long long>(took.count()));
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
