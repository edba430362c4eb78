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
        // A colormap must fit its window's visual, so a window with any other visual, such as a
        // translucent one, keeps its own.
        if (screen.data->root_visual != attributes->visual) continue;
        if (attributes->colormap == screen.data->default_colormap) return;
        const std::uint32_t colormap = screen.data->default_colormap;
        xcb_change_window_attributes(c, window, XCB_CW_COLORMAP, &colormap);
        xcb_flush(c);
        return;
    }
}

// Sits on the application object, where it sees the events of all main-thread objects before they
// do.
class ColormapSharing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // These tests make both casts below valid, and at SurfaceCreated the native window exists,
        // so winId() only reads its id.
        if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            if (auto* c = static_cast<xcb_connection_t*>(X11QtClient::connection()))
                useDefaultColormap(c, static_cast<xcb_window_t>(static_cast<QWindow*>(watched)->winId()));
        }
        // The event still goes on to its window.
        return false;
    }
};

}  // namespace

void X11QtClient::shareScreenColormap() {
    static QPointer<QObject> sharing;
    // The application owns the filter, and QPointer turns null when it is deleted: repeated calls
    // install one filter, while a later application gets a new one.
    if (sharing || !qGuiApp || !connection()) return;
    sharing = new ColormapSharing(qGuiApp);
    qGuiApp->installEventFilter(sharing);
}

void* X11QtClient::connection() {
    // Null on other platforms, such as Wayland.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The server gives each client a base and a mask for the ids it creates: with base 0x4600000 and
// mask 0x1fffff, window 0x4600007 is Qt's, since clearing the mask bits leaves the base.
X11QtClient::ResourceRange X11QtClient::resourceRange() {
    auto* c = static_cast<xcb_connection_t*>(connection());
    if (!c) return {};
    const xcb_setup_t* setup = xcb_get_setup(c);
    return {.base = setup->resource_id_base, .mask = setup->resource_id_mask};
}

}  // namespace kavra
