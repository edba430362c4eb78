// Synthesized input is possible where XTest is.
#include "Platform/Linux/X11/X11AccessibilityPermission.h"

#include "Platform/Linux/X11/X11QtClient.h"

#include <xcb/xtest.h>

namespace kavra {

bool X11AccessibilityPermission::isTrusted() const {
    // Asked every few seconds by the walkthrough: Qt's own connection, whose
    // extension data xcb keeps after the first query, so no display is opened.
    auto* connection = static_cast<xcb_connection_t*>(X11QtClient::connection());
    if (!connection || xcb_connection_has_error(connection)) return false;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    return xtest && xtest->present;
}

}  // namespace kavra
