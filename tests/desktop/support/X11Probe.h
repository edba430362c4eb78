#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace kavra::test {

// A top-level window of a client as the window manager lists it.
struct ClientWindow {
    std::uint32_t id = 0;
    QString name;  // _NET_WM_NAME
    QRect frame;   // in root coordinates
    bool viewable = false;
    bool utility = false;  // _NET_WM_WINDOW_TYPE_UTILITY (Qt's tool windows)
};

// The windows of _NET_CLIENT_LIST, read on a connection of its own; empty
// when none is listed or the server cannot be reached. Main thread.
QList<ClientWindow> clientWindows();

// The viewable window titled `title`: a normal one, or a tool window (the
// sidebar panel carries the main window's title).
enum class WindowRole { normal, tool };
std::optional<ClientWindow> viewableWindow(const QString& title, WindowRole role);

// The viewable unmanaged children of the root window (popup menus, tooltips).
// Main thread.
QList<std::uint32_t> viewableTopWindows();

// The frames (in root coordinates) of the viewable windows of other clients
// that the tray host (WM_CLASS class "trayer", any case) holds embedded: the tray
// icons once docked and shown. Empty before then. Main thread.
QList<QRect> embeddedTrayIcons();

// Whether another client holds a passive grab of the key with `keysym`
// (its first keycode) and exactly `modifiers` (X modifier masks) on the root
// window: a grab of our own is refused then. False when the keysym is not in
// the keymap or the server cannot be reached. Main thread.
bool keyGrabbedByAnotherClient(std::uint32_t keysym, std::uint16_t modifiers);

// The CLIPBOARD's owner window now; 0 for none or when the server cannot be
// reached.
std::uint32_t clipboardOwner();

// A window's text property (UTF8_STRING) as set; empty when it is not set
// or the server cannot be reached.
QByteArray windowTextProperty(std::uint32_t window, const char* name);

// The window a window is transient for (WM_TRANSIENT_FOR); 0 for none or
// when the server cannot be reached.
std::uint32_t transientFor(std::uint32_t window);

// A window's _NET_WM_WINDOW_TYPE, its atoms' names in order; empty when it
// is not set.
QStringList windowTypes(std::uint32_t window);

// WM_NORMAL_HINTS' least and largest sizes; an empty size where the hints
// give none.
struct NormalSizeHints {
    QSize minimum;
    QSize maximum;
};
NormalSizeHints normalSizeHints(std::uint32_t window);

// Listens on the root window for what clients send there: the
// startup-notification messages (_NET_STARTUP_INFO_BEGIN, then
// _NET_STARTUP_INFO pieces of 20 bytes, put back together) and the
// _NET_ACTIVE_WINDOW requests, from the watch's start on. Main thread.
class RootMessageWatch {
public:
    struct ActivationRequest {
        std::uint32_t window = 0;
        std::uint32_t source = 0;
        std::uint32_t time = 0;
    };

    RootMessageWatch();
    ~RootMessageWatch();
    RootMessageWatch(const RootMessageWatch&) = delete;
    RootMessageWatch& operator=(const RootMessageWatch&) = delete;

    // Reads what arrived: the whole startup messages, oldest first.
    QList<QByteArray> startupMessages();
    // Reads what arrived: the activation requests, oldest first.
    QList<ActivationRequest> activationRequests();
    // A round trip with the server, then reads what arrived.
    void sync();

private:
    void read();
    struct State;
    std::unique_ptr<State> state_;
};

// Watches the focus events of another client's window: whether the keyboard
// is grabbed away from it now (its last focus event a FocusOut of mode
// NotifyGrab), as a client taking the keyboard with a grab does to the window
// in front. Main thread.
class KeyboardGrabWatch {
public:
    explicit KeyboardGrabWatch(std::uint32_t window);
    ~KeyboardGrabWatch();
    KeyboardGrabWatch(const KeyboardGrabWatch&) = delete;
    KeyboardGrabWatch& operator=(const KeyboardGrabWatch&) = delete;

    // Reads the events that arrived; whether the keyboard is grabbed away.
    bool grabbedAway();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kavra::test
