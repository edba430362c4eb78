// Synthesized input is possible where XTest is.
#include "Platform/Linux/X11AccessibilityPermission.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace kavra {

bool X11AccessibilityPermission::isTrusted() const {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool trusted = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
        trusted = xtest && xtest->present;
    }
    xcb_disconnect(c);
    return trusted;
}

}  // namespace kavra
