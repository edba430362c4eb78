/*
 * Gets the idle time in three steps, each of which can leave it empty: connect, check that the
 * server has the screen saver extension, then query it for the root window.
 */
#include "Platform/Linux/X11/X11IdleTime.h"

#include "Platform/Linux/X11/X11Display.h"

#include <xcb/screensaver.h>

namespace kavra {

std::optional<std::int64_t> X11IdleTime::millisSinceLastInput() {
    const std::optional<X11Display> display = X11Display::connect();
    if (!display) return std::nullopt;
    std::optional<std::int64_t> idle;
    // This reply belongs to xcb's cache and must not be freed, unlike the query's.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(display->connection, &xcb_screensaver_id);
    if (extension && extension->present) {
        const XcbReply<xcb_screensaver_query_info_reply_t> info(xcb_screensaver_query_info_reply(
            display->connection, xcb_screensaver_query_info(display->connection, display->root), nullptr));
        if (info) idle = static_cast<std::int64_t>(info->ms_since_user_input);
    }
    xcb_disconnect(display->connection);
    return idle;
}

}  // namespace kavra
