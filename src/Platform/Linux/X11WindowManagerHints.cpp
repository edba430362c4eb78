#include "Platform/WindowManagerHints.h"

#include "Platform/Linux/X11Display.h"
#include "Platform/Linux/X11QtClient.h"

#include <vector>

namespace kavra {
namespace {

xcb_connection_t* qtConnection() { return static_cast<xcb_connection_t*>(X11QtClient::connection()); }

xcb_window_t rootOf(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    return screen.rem ? screen.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1,
                std::uint32_t d2) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    message.data.data32[3] = 1;
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

void WindowManagerHints::requestActivation(std::uint32_t window) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window) return;
    // Source 2 (a pager): window managers honour it even against their
    // focus-stealing rules; the user asked for the window.
    sendToRoot(c, window, internAtom(c, "_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME, XCB_WINDOW_NONE);
    xcb_flush(c);
}

void WindowManagerHints::setSkipTaskbar(std::uint32_t window, bool skip) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window) return;
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes) return;
    // A managed window takes the change from a message to the root. One
    // whose map the window manager has not handled yet reads the property
    // when it does, and a window the manager took up while we looked may
    // have read it already: it gets both.
    sendToRoot(c, window, state, skip ? 1 : 0, skipTaskbar, 0);
    if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
        xcb_flush(c);
        return;
    }
    // Unmapped: edit the property too, keeping the other states Qt set.
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    std::erase(atoms, skipTaskbar);
    if (skip) atoms.push_back(skipTaskbar);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    xcb_flush(c);
}

void WindowManagerHints::showOnAllDesktops(std::uint32_t window) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window) return;
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(c, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = internAtom(c, "_NET_WM_DESKTOP");
    if (state && sticky) xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    if (desktop) xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // A mapped window asks the window manager (toolkits rewrite the property).
    if (state && sticky) sendToRoot(c, window, state, 1 /* _NET_WM_STATE_ADD */, sticky, 0);
    xcb_flush(c);
}

}  // namespace kavra
