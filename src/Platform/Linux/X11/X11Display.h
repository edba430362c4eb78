#pragma once

// Private to the X11 backends (.cpp files only): it includes xcb.

#include <QHash>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace kavra {

// A reply of xcb, freed with free().
template <typename T>
struct XcbFree {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree<T>>;

// A connection of our own to $DISPLAY and the root window of its screen.
struct X11Display {
    xcb_connection_t* connection = nullptr;  // the caller disconnects it
    xcb_window_t root = XCB_WINDOW_NONE;

    // None when there is no display to connect to.
    static std::optional<X11Display> connect();
};

// The atom of `name`, created when missing; XCB_ATOM_NONE on failure.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name);

// Names of atoms, each asked of the server once. One per connection, used on
// that connection's thread only.
class X11AtomNames {
public:
    // The atom's name; empty when the server knows none.
    QString of(xcb_connection_t* c, xcb_atom_t atom);
    // Forgets every name, as a new connection must.
    void clear() { names_.clear(); }

private:
    QHash<xcb_atom_t, QString> names_;
};

}  // namespace kavra
