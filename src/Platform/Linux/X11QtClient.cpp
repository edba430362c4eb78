// Qt's X11 connection and the windows it created.
#include "Platform/Linux/X11QtClient.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace kavra {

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

}  // namespace kavra
