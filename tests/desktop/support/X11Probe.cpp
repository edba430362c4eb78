/*
 * Answers tests' questions about the X server over xcb connections of its own, apart from the
 * toolkit's. The free functions open a Connection, make their round trips and close it again;
 * without a server they return the same empty value as when there is nothing to find. The two
 * watches keep a Connection in their State instead, because events arrive on the connection that
 * selected them. Property values come as raw bytes from Connection::property, and callers decode
 * them in steps of four bytes.
 */
#include "X11Probe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kavra::test {

namespace {

// Owns the connection to the display that DISPLAY names. Pass it by reference: a copy would
// disconnect the same pointer a second time.
struct Connection {
    Connection() : c(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    // xcb_connect returns an object even when it fails, so the error state has to be asked for.
    // Callers check this before anything else; root would follow a null setup on a failed
    // connection.
    bool ok() const { return c && !xcb_connection_has_error(c); }
    // Takes the first screen, whichever one DISPLAY names.
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    // The 0 asks the server to create a name it does not know yet, so XCB_ATOM_NONE means that the
    // request failed, not that the atom is new.
    xcb_atom_t atom(const char* name) const {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    // The property's bytes; empty when it is not set.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const {
        // The length counts units of four bytes, so 1 << 20 allows 4 MiB and a longer value is cut
        // there. When the property has another type than `type`, the server sends no value and the
        // result is empty.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 20), nullptr), &std::free);
        if (!reply) return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }
    xcb_connection_t* c;
};

}  // namespace

// The list is the window manager's, so without one it is empty. Each window is then asked about
// separately; one that closes meanwhile stays in the result with its fields at their defaults.
QList<ClientWindow> clientWindows() {
    Connection x;
    if (!x.ok()) return {};
    const xcb_window_t root = x.root();
    const QByteArray list = x.property(root, x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const xcb_atom_t nameAtom = x.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    const xcb_atom_t typeAtom = x.atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t utilityAtom = x.atom("_NET_WM_WINDOW_TYPE_UTILITY");
    QList<ClientWindow> windows;
    // A list of 12 bytes gives the ids at 0, 4 and 8; a remainder shorter than four bytes is not
    // read. xcb keeps 32-bit items at four bytes each, unlike Xlib, which widens them to long.
    for (qsizetype at = 0; at + 4 <= list.size(); at += 4) {
        xcb_window_t id;
        std::memcpy(&id, list.constData() + at, 4);
        ClientWindow window;
        window.id = id;
        window.name = QString::fromUtf8(x.property(id, nameAtom, utf8));
        const QByteArray types = x.property(id, typeAtom, XCB_ATOM_ATOM);
        for (qsizetype t = 0; t + 4 <= types.size(); t += 4) {
            xcb_atom_t type;
            std::memcpy(&type, types.constData() + t, 4);
            // A window may name several types in order of preference; utility anywhere among them
            // counts.
            window.utility = window.utility || type == utilityAtom;
        }
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, id), nullptr), &std::free);
        // Viewable means that the window and all its ancestors are mapped; a mapped window in an
        // unmapped frame is not.
        window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, id), nullptr), &std::free);
        // The geometry's own position is relative to the parent, which may be a window manager's
        // frame. Translating the window's corner 0,0 to the root gives its place on the screen.
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, id, root, 0, 0), nullptr), &std::free);
        if (geometry && origin) window.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        windows << window;
    }
    return windows;
}

// The title must match exactly, and the first match in the window manager's order is returned. For
// a role other than tool, a utility window of the same title is passed over.
std::optional<ClientWindow> viewableWindow(const QString& title, WindowRole role) {
    for (const ClientWindow& window : clientWindows())
        if (window.viewable && window.name == title && window.utility == (role == WindowRole::tool)) return window;
    return std::nullopt;
}

// The last known state is kept between calls, since reading an event takes it off the queue.
struct KeyboardGrabWatch::State {
    Connection x;
    bool grabbed = false;
};

// Finds the root's viewable children that bypass the window manager (override-redirect), such as
// menus and popups, which clientWindows does not see if the manager leaves them out of its list.
// The server lists children from bottom to top, so the last one is the uppermost.
QList<std::uint32_t> viewableTopWindows() {
    QList<std::uint32_t> windows;
    Connection connection;
    if (!connection.ok()) return windows;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection.c, xcb_query_tree(connection.c, connection.root()), nullptr), &std::free);
    if (!tree) return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(connection.c, xcb_get_window_attributes(connection.c, children[i]),
                                            nullptr),
            &std::free);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->override_redirect)
            windows.push_back(children[i]);
    }
    return windows;
}

namespace {

// WM_CLASS's class part ("instance\0class\0").
QByteArray windowClass(const Connection& x, xcb_window_t window) {
    // "trayer\0Trayer\0" splits into "trayer", "Trayer" and an empty part, of which the second is
    // taken. An unset property has no second part and gives an empty array.
    return x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0').value(1);
}

// Adds the viewable windows under `window` that carry a WM_CLASS other than
// the tray host's; `inTray` once an ancestor is the tray host's.
void collectTrayIcons(const Connection& x, xcb_window_t window, bool inTray, QList<QRect>& icons) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x.c, xcb_query_tree(x.c, window), nullptr), &std::free);
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, children[i]), nullptr), &std::free);
        // Nothing below an unmapped window can be viewable, so its whole subtree is skipped.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const QByteArray cls = windowClass(x, children[i]).toLower();
        // A window with a class inside the tray is taken as the icon itself, and its children are
        // not searched, so an icon counts once. Windows without a class are passed through to what
        // they hold.
        if (inTray && !cls.isEmpty() && cls != "trayer") {
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, children[i]), nullptr), &std::free);
            std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
                xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, children[i], x.root(), 0, 0),
                                                nullptr),
                &std::free);
            // Windows one pixel wide or high are left out, and so is whatever they contain.
            if (geometry && origin && geometry->width > 1 && geometry->height > 1)
                icons << QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
            continue;
        }
        // Once set, `inTray` holds for the whole subtree, however many levels lie between the host
        // and the icon.
        collectTrayIcons(x, children[i], inTray || cls == "trayer", icons);
    }
}

}  // namespace

QList<QRect> embeddedTrayIcons() {
    QList<QRect> icons;
    Connection x;
    if (x.ok()) collectTrayIcons(x, x.root(), false, icons);
    return icons;
}

// Finds out by trying: the server refuses a grab of a key and modifiers that another client
// already holds on the same window. It covers grabs on the root window with exactly these
// modifiers. False also stands for a failed connection or a keysym that no key carries.
bool keyGrabbedByAnotherClient(std::uint32_t keysym, std::uint16_t modifiers) {
    Connection x;
    if (!x.ok()) return false;
    const xcb_setup_t* setup = xcb_get_setup(x.c);
    // Both ends count: keycodes 8 to 255 make 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(x.c, xcb_get_keyboard_mapping(x.c, setup->min_keycode, count), nullptr),
        &std::free);
    if (!mapping) return false;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    xcb_keycode_t code = 0;
    // The table holds perCode keysyms for each keycode in turn. With 7 per code and a lowest
    // keycode of 8, index 15 lies in row 2 and gives keycode 10. The first match ends the search,
    // in whichever column it stands.
    for (int index = 0; index < count * perCode && code == 0; ++index)
        if (keysyms[index] == keysym) code = static_cast<xcb_keycode_t>(setup->min_keycode + index / perCode);
    if (code == 0) return false;
    const xcb_window_t root = x.root();
    xcb_generic_error_t* error = xcb_request_check(
        x.c, xcb_grab_key_checked(x.c, 1, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // Only this error means that the combination is taken; another failure is reported as not
    // grabbed.
    const bool refused = error && error->error_code == XCB_ACCESS;
    std::free(error);
    // Gives the probe's own grab back at once, so that the key reaches others again. Both calls
    // wait for the server, and freeing a null result is harmless.
    if (!refused) std::free(xcb_request_check(x.c, xcb_ungrab_key_checked(x.c, code, root, modifiers)));
    return refused;
}

// Returns 0 when nobody owns the clipboard as well as when the server cannot be asked.
std::uint32_t clipboardOwner() {
    Connection x;
    if (!x.ok()) return 0;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(x.c, xcb_get_selection_owner(x.c, x.atom("CLIPBOARD")), nullptr), &std::free);
    return reply ? reply->owner : 0;
}

QByteArray windowTextProperty(std::uint32_t window, const char* name) {
    Connection x;
    if (!x.ok()) return {};
    // The property must be of type UTF8_STRING; one stored as STRING reads as empty.
    return x.property(window, x.atom(name), x.atom("UTF8_STRING"));
}

std::uint32_t transientFor(std::uint32_t window) {
    Connection x;
    if (!x.ok()) return 0;
    const QByteArray value = x.property(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    // An unset property has no bytes, which becomes 0: no parent window.
    if (value.size() < 4) return 0;
    std::uint32_t parent = 0;
    std::memcpy(&parent, value.constData(), 4);
    return parent;
}

// Keeps the property's order, in which the preferred type comes first. An atom whose name cannot
// be fetched is left out.
QStringList windowTypes(std::uint32_t window) {
    Connection x;
    if (!x.ok()) return {};
    const QByteArray types = x.property(window, x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    QStringList names;
    for (qsizetype at = 0; at + 4 <= types.size(); at += 4) {
        xcb_atom_t type;
        std::memcpy(&type, types.constData() + at, 4);
        std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> name(
            xcb_get_atom_name_reply(x.c, xcb_get_atom_name(x.c, type), nullptr), &std::free);
        if (name)
            names << QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    }
    return names;
}

NormalSizeHints normalSizeHints(std::uint32_t window) {
    Connection x;
    if (!x.ok()) return {};
    // ICCCM's WM_SIZE_HINTS: flags, 4 obsolete fields, then the least and
    // the largest width and height (PMinSize 16, PMaxSize 32).
    const QByteArray hints = x.property(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    if (hints.size() < 9 * 4) return {};
    std::uint32_t field[9];
    std::memcpy(field, hints.constData(), sizeof field);
    NormalSizeHints result;
    // The flags say which fields are valid. With flags 16 and fields 5 and 6 at 400 and 300, the
    // minimum is 400 by 300 and the maximum keeps its default; flags 48 set both.
    if (field[0] & 16) result.minimum = QSize(static_cast<int>(field[5]), static_cast<int>(field[6]));
    if (field[0] & 32) result.maximum = QSize(static_cast<int>(field[7]), static_cast<int>(field[8]));
    return result;
}

// The atoms stay at none without a connection. Both lists grow as long as the watch lives, so a
// caller sees everything since its construction, not just what is new.
struct RootMessageWatch::State {
    Connection x;
    xcb_atom_t begin = XCB_ATOM_NONE;
    xcb_atom_t more = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    QHash<xcb_window_t, QByteArray> partial;  // per sending window
    QList<QByteArray> messages;
    QList<ActivationRequest> activations;
};

RootMessageWatch::RootMessageWatch() : state_(std::make_unique<State>()) {
    if (!state_->x.ok()) return;
    state_->begin = state_->x.atom("_NET_STARTUP_INFO_BEGIN");
    state_->more = state_->x.atom("_NET_STARTUP_INFO");
    state_->activeWindow = state_->x.atom("_NET_ACTIVE_WINDOW");
    // Startup messages go to PropertyChange listeners, window manager requests
    // to SubstructureNotify ones; our own mask beside the window manager's.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(state_->x.c, state_->x.root(), XCB_CW_EVENT_MASK, &mask);
    // Waits until the server has handled the event mask, so a message sent after construction is
    // not missed.
    sync();
}

// Defined where State is complete, as std::unique_ptr cannot delete an incomplete type.
RootMessageWatch::~RootMessageWatch() = default;

void RootMessageWatch::sync() {
    if (!state_->x.ok()) return;
    // The reply itself is of no interest. The server sends replies and events in order, so events
    // from before this request have arrived once the reply is here, and read finds them queued.
    std::free(xcb_get_input_focus_reply(state_->x.c, xcb_get_input_focus(state_->x.c), nullptr));
    read();
}

void RootMessageWatch::read() {
    if (!state_->x.ok()) return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(state_->x.c)) {
        // Client messages come through SendEvent, which sets the top bit of the type: 161 masked
        // with 0x7f is 33, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == state_->activeWindow && message->format == 32) {
                state_->activations << ActivationRequest{
                    .window = message->window, .source = message->data.data32[0], .time = message->data.data32[1]};
            } else if ((message->type == state_->begin || message->type == state_->more) && message->format == 8) {
                // Pieces are gathered per window because messages of several senders can
                // interleave. A beginning discards what an unfinished message left behind.
                QByteArray& text = state_->partial[message->window];
                if (message->type == state_->begin) text.clear();
                const char* bytes = reinterpret_cast<const char*>(message->data.data8);
                // Each event carries 20 bytes and a zero ends the text. A text of 45 characters
                // comes as 20, 20 and 5 with the zero at index 5; one of 40 needs a third event
                // holding just the zero.
                const qsizetype end = QByteArray(bytes, 20).indexOf('\0');
                text.append(bytes, end < 0 ? 20 : end);
                if (end >= 0) state_->messages << state_->partial.take(message->window);
            }
        }
        std::free(event);
    }
}

// Takes in what has already arrived, without a round trip; call sync first to include what the
// server has handled up to now.
QList<QByteArray> RootMessageWatch::startupMessages() {
    read();
    return state_->messages;
}

QList<RootMessageWatch::ActivationRequest> RootMessageWatch::activationRequests() {
    read();
    return state_->activations;
}

// Focus events can be selected on another client's window, so `window` need not belong to this
// process's toolkit connection.
KeyboardGrabWatch::KeyboardGrabWatch(std::uint32_t window) : state_(std::make_unique<State>()) {
    if (!state_->x.ok()) return;
    const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(state_->x.c, window, XCB_CW_EVENT_MASK, &mask);
    // A round trip: the selection holds before the caller acts.
    std::free(xcb_get_input_focus_reply(state_->x.c, xcb_get_input_focus(state_->x.c), nullptr));
}

KeyboardGrabWatch::~KeyboardGrabWatch() = default;

// The latest focus event decides. A FocusOut of mode grab alone gives true, and this stays so over
// later calls; followed by a FocusIn, or by a FocusOut of another mode, it gives false.
bool KeyboardGrabWatch::grabbedAway() {
    if (!state_->x.ok()) return false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(state_->x.c)) {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_FOCUS_OUT || type == XCB_FOCUS_IN) {
            // Focus in and focus out events share one layout in xcb, so one cast serves both.
            const auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
            state_->grabbed = type == XCB_FOCUS_OUT && focus->mode == XCB_NOTIFY_MODE_GRAB;
        }
        std::free(event);
    }
    return state_->grabbed;
}

}  // namespace kavra::test
