// Connections to the X display.
#include "Platform/Linux/X11/X11Display.h"

#include <cstring>

namespace kavra {

std::optional<X11Display> X11Display::connect() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // With $DISPLAY at :0.1 screenNumber is 1, so one step reaches the second screen; rem drops to
    // 0 if the list ends first.
    if (!xcb_connection_has_error(c))
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (xcb_connection_has_error(c) || !screens.rem) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    return X11Display{.connection = c, .root = screens.data->root};
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    // Blocks for a round trip on each call, as nothing is cached here.
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

QString X11AtomNames::of(xcb_connection_t* c, xcb_atom_t atom) {
    if (const auto it = names_.constFind(atom); it != names_.constEnd()) return *it;
    XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    QString name;
    // The name in the reply has no terminating zero, so its length goes with it.
    if (reply)
        name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    // A failed lookup is stored too, as an empty name, so that atom is not asked for again until
    // clear().
    names_.insert(atom, name);
    return name;
}

}  // namespace kavra
