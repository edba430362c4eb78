#include "Platform/WindowManagerHints.h"

#include "Platform/ActivationToken.h"
#include "Platform/Linux/X11/X11Display.h"
#include "Platform/Linux/X11/X11QtClient.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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

// The user time a startup id carries in its "_TIME<n>" end; none without one.
std::optional<std::uint32_t> timeOfToken(const QString& token) {
    const qsizetype at = token.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0) return std::nullopt;
    bool ok = false;
    const std::uint32_t time = token.mid(at + 5).toUInt(&ok);
    if (!ok || time == XCB_CURRENT_TIME) return std::nullopt;
    return time;
}

// The server's time now, read off the notification of an empty append to a
// property of a window of a connection of our own (Qt's reader thread would
// take the event from Qt's). The current time (0) when there is none.
std::uint32_t serverTimeNow() {
    struct Clock {
        xcb_connection_t* connection = nullptr;
        xcb_window_t window = XCB_WINDOW_NONE;
        ~Clock() {
            if (connection) xcb_disconnect(connection);
        }
    };
    static std::unique_ptr<Clock> clock;
    if (clock && xcb_connection_has_error(clock->connection)) clock.reset();
    if (!clock) {
        const std::optional<X11Display> display = X11Display::connect();
        if (!display) return XCB_CURRENT_TIME;
        clock = std::make_unique<Clock>();
        clock->connection = display->connection;
        clock->window = xcb_generate_id(display->connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(display->connection, XCB_COPY_FROM_PARENT, clock->window, display->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }
    xcb_change_property(clock->connection, XCB_PROP_MODE_APPEND, clock->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(clock->connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(clock->connection)) {
        const bool notify = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        const std::uint32_t time = notify ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (notify) return time;
    }
    clock.reset();
    return XCB_CURRENT_TIME;
}

// A value of a startup message: blanks, quotes and backslashes escaped.
QByteArray quotedValue(const QString& value) {
    QByteArray quoted;
    for (const char ch : value.toLatin1()) {
        if (ch == ' ' || ch == '"' || ch == '\\') quoted += '\\';
        quoted += ch;
    }
    return quoted;
}

// A startup-notification message to the root window: the bytes with their
// terminating NUL, 20 to a ClientMessage, the first of type
// _NET_STARTUP_INFO_BEGIN. `window` tells the receivers which sender's
// pieces belong together.
void sendStartupMessage(xcb_connection_t* c, xcb_window_t window, const QByteArray& message) {
    const xcb_atom_t begin = internAtom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(c, "_NET_STARTUP_INFO");
    const xcb_window_t root = rootOf(c);
    if (!begin || !more || !root) return;
    const qsizetype length = message.size() + 1;
    for (qsizetype sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t piece{};
        piece.response_type = XCB_CLIENT_MESSAGE;
        piece.format = 8;
        piece.window = window ? window : root;
        piece.type = sent == 0 ? begin : more;
        const qsizetype size = std::min<qsizetype>(20, message.size() - sent);
        if (size > 0) std::memcpy(piece.data.data8, message.constData() + sent, static_cast<std::size_t>(size));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&piece));
    }
}

// WM_HINTS as ICCCM lays it out: nine 32-bit fields, the flags first.
constexpr std::uint32_t wmHintsFields = 9;
constexpr std::size_t wmHintsWindowGroup = 8;
constexpr std::uint32_t windowGroupHint = 1U << 6;

}  // namespace

bool WindowManagerHints::isUsableActivationToken(const QString& token) {
    return kavra::isUsableActivationToken(token.toUtf8().toStdString());
}

void WindowManagerHints::requestActivation(std::uint32_t window, const QString& activationToken) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window) return;
    const std::optional<std::uint32_t> launched =
        isUsableActivationToken(activationToken) ? timeOfToken(activationToken) : std::nullopt;
    // Source 2 (a pager): window managers honour it even against their
    // focus-stealing rules; the user asked for the window. Without the
    // launch's time, the server's now: the window manager still refuses a
    // request older than the last focus change.
    const std::uint32_t time = launched ? *launched : serverTimeNow();
    sendToRoot(c, window, internAtom(c, "_NET_ACTIVE_WINDOW"), 2, time, XCB_WINDOW_NONE);
    xcb_flush(c);
}

void WindowManagerHints::setStartupId(std::uint32_t window, const QString& activationToken) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window) return;
    const xcb_atom_t startupId = internAtom(c, "_NET_STARTUP_ID");
    if (!isUsableActivationToken(activationToken)) {
        xcb_delete_property(c, window, startupId);
    } else {
        const QByteArray id = activationToken.toLatin1();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, startupId, internAtom(c, "UTF8_STRING"), 8,
                            static_cast<std::uint32_t>(id.size()), id.constData());
    }
    xcb_flush(c);
}

void WindowManagerHints::completeStartup(std::uint32_t window, const QString& activationToken) {
    xcb_connection_t* c = qtConnection();
    if (!c || !isUsableActivationToken(activationToken)) return;
    sendStartupMessage(c, window, QByteArrayLiteral("remove: ID=") + quotedValue(activationToken));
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

void WindowManagerHints::markDialog(std::uint32_t window) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window) return;
    const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dialog = internAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    const xcb_atom_t normal = internAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    if (!type || !dialog || !normal) return;
    const xcb_atom_t types[] = {dialog, normal};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 2, types);
    xcb_flush(c);
}

void WindowManagerHints::groupAlone(std::uint32_t window) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window) return;
    // The other hints Qt set (whether the window takes the keyboard) stay.
    std::uint32_t hints[wmHintsFields] = {};
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, wmHintsFields), nullptr));
    if (reply && reply->format == 32) {
        const auto length = std::min(std::size_t{wmHintsFields},
                                     static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4);
        std::memcpy(hints, xcb_get_property_value(reply.get()), length * 4);
    }
    hints[0] |= windowGroupHint;
    hints[wmHintsWindowGroup] = window;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, wmHintsFields,
                        hints);
    xcb_flush(c);
}

}  // namespace kavra
