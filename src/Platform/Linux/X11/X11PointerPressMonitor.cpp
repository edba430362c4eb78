#include "Platform/Linux/X11/X11PointerPressMonitor.h"

#include "Platform/Linux/X11/X11Display.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xinput.h>

namespace kavra {

struct X11PointerPressMonitor::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::uint8_t opcode = 0;  // the XInput extension's major opcode
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
};

X11PointerPressMonitor::X11PointerPressMonitor() = default;
X11PointerPressMonitor::~X11PointerPressMonitor() { stop(); }

namespace {

// Checked, so the selection is in force once start() returns: a press made
// right after the sidebar shows is not missed.
bool selectRawPresses(xcb_connection_t* c, xcb_window_t root, bool on) {
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u};
    xcb_generic_error_t* error = xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &mask.head));
    std::free(error);
    return !error;
}

}  // namespace

bool X11PointerPressMonitor::start(Handler handler) {
    handler_ = std::move(handler);
    if (x_) return true;
    std::optional<X11Display> display = X11Display::connect();
    if (!display) return false;
    auto x = std::make_unique<Connection>();
    x->c = display->connection;
    x->root = display->root;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x->c, &xcb_input_id);
    if (!extension || !extension->present) return false;
    x->opcode = extension->major_opcode;
    // 2.1 or later: raw events come even while another client holds a grab
    // of the pointer (2.0 drops them then).
    const XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(x->c, xcb_input_xi_query_version(x->c, 2, 2), nullptr));
    if (!version || version->major_version < 2) return false;
    if (!selectRawPresses(x->c, x->root, true)) return false;
    x_ = std::move(x);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(x_->c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11PointerPressMonitor::serveEvents);
    return true;
}

void X11PointerPressMonitor::stop() {
    handler_ = {};
    delete notifier_;
    notifier_ = nullptr;
    x_.reset();  // disconnecting drops the selection with it
}

void X11PointerPressMonitor::serveEvents() {
    // Replies read while a press is handled can bring further events off the
    // socket into xcb's queue, where the notifier never sees them: read until
    // the queue is empty.
    while (x_) {
        if (xcb_connection_has_error(x_->c)) {
            // A lost server: the socket stays readable, so stop listening.
            notifier_->setEnabled(false);
            return;
        }
        bool pressed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(x_->c)) {
            if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
                const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
                if (generic->extension == x_->opcode && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                    const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
                    if (raw->detail == 1 || raw->detail == 3) pressed = true;
                }
            }
            std::free(event);
        }
        if (!pressed || !handler_) return;
        const XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(x_->c, xcb_query_pointer(x_->c, x_->root), nullptr));
        if (!pointer) continue;
        const QPoint position(pointer->root_x, pointer->root_y);
        // Our own windows see their presses themselves (Qt asks the server
        // which window is on top there).
        if (QGuiApplication::topLevelAt(position)) continue;
        Handler handler = handler_;  // the handler may stop the monitor
        handler(position);
    }
}

}  // namespace kavra
