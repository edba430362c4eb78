// Qt's X11 connection and the windows it created.
#include "Platform/Linux/X11QtClient.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QWindow>

#include "Platform/Linux/X11Display.h"

#include <xcb/xcb.h>

namespace kavra {
namespace {

// Gives a window just created the default colormap of the screen whose
// visual it has; it is not mapped yet, so the change is in place before its
// first paint.
void useDefaultColormap(xcb_connection_t* c, xcb_window_t window) {
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes) return;
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem; xcb_screen_next(&screen)) {
        if (screen.data->root_visual != attributes->visual) continue;
        if (attributes->colormap == screen.data->default_colormap) return;
        const std::uint32_t colormap = screen.data->default_colormap;
        xcb_change_window_attributes(c, window, XCB_CW_COLORMAP, &colormap);
        xcb_flush(c);
        return;
    }
}

class ColormapSharing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            if (auto* c = static_cast<xcb_connection_t*>(X11QtClient::connection()))
                useDefaultColormap(c, static_cast<xcb_window_t>(static_cast<QWindow*>(watched)->winId()));
        }
        return false;
    }
};

}  // namespace

void X11QtClient::shareScreenColormap() {
    static QPointer<QObject> sharing;
    if (sharing || !qGuiApp || !connection()) return;
    sharing = new ColormapSharing(qGuiApp);
    qGuiApp->installEventFilter(sharing);
}

void* X11QtClient::connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

X11QtClient::ResourceRange X11QtClient::resourceRange() {
    auto* c = static_cast<xcb_connection_t*>(connection());
    if (!c) return {};
    const xcb_setup_t* setup = xcb_get_setup(c);
    return {.base = setup->resource_id_base, .mask = setup->resource_id_mask};
}

void X11QtClient::makeSticky(std::uint32_t window) {
    auto* c = static_cast<xcb_connection_t*>(connection());
    if (!c || !window) return;
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(c, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = internAtom(c, "_NET_WM_DESKTOP");
    if (state && sticky) xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    if (desktop) xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // A mapped window asks the window manager (toolkits rewrite the property).
    if (state && sticky) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = state;
        message.data.data32[0] = 1;  // _NET_WM_STATE_ADD
        message.data.data32[1] = sticky;
        message.data.data32[3] = 1;  // a normal application
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(c);
}

}  // namespace kavra
