/*
 * Tells whether a compositing manager runs by asking the X server, at each call, who owns the
 * screen's compositor selection, whose atom is looked up until found and then kept.
 */
#include "Platform/Linux/X11/X11WindowCompositing.h"

#include "Platform/Linux/X11/X11Display.h"
#include "Platform/Linux/X11/X11QtClient.h"

#include <cstdlib>
#include <string>

namespace kavra {

std::shared_ptr<WindowCompositing> WindowCompositing::makeDefault() { return std::make_shared<X11WindowCompositing>(); }

WindowCompositing::State X11WindowCompositing::state() {
    auto* c = static_cast<xcb_connection_t*>(X11QtClient::connection());
    if (!c || xcb_connection_has_error(c)) return State::unknown;
    if (!selection_) {
        char* host = nullptr;
        int display = 0;
        int screen = 0;
        // A $DISPLAY of ":0.1" gives screen 1 and the name _NET_WM_CM_S1; one that cannot be
        // parsed counts as screen 0.
        if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
        std::free(host);
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        // Only if it exists: an atom nobody made names no owner either.
        const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
        if (!atom) return State::unknown;
        // Not remembered, so a compositor started later is still found.
        if (atom->atom == XCB_ATOM_NONE) return State::notComposited;
        selection_ = atom->atom;
    }
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
    // No reply says nothing about an owner.
    if (!owner) return State::unknown;
    return owner->owner != XCB_WINDOW_NONE ? State::composited : State::notComposited;
}

}  // namespace kavra
