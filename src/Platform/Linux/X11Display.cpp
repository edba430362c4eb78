// Connections to the X display.
#include "Platform/Linux/X11Display.h"

#include <cstring>

namespace kavra {

// Opens connections to the default display, paired with the root of the screen it names, and looks
// up atoms by a blocking round trip; whoever receives a connection must disconnect it.
std::optional<X11Display> X11Display::connect() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!xcb_connection_has_error(c))
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (xcb_connection_has_error(c) || !screens.rem) {
        // A failed xcb_connect still returns an object that has to be freed.
        xcb_disconnect(c);
        return std::nullopt;
    }
    return X11Display{.connection = c, .root = screens.data->root};
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    // The 0 makes the server create a missing atom.
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace kavra
