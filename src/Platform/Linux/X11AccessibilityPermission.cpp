// Synthesized input is possible where XTest is.
#include "Platform/Linux/X11AccessibilityPermission.h"

#include "Platform/Linux/X11Display.h"

#include <xcb/xtest.h>

namespace kavra {

// Opens a connection of its own for this one check and closes it before returning; the extension
// data belongs to that connection, so the answer is copied out first.
bool X11AccessibilityPermission::isTrusted() const {
    const std::optional<X11Display> display = X11Display::connect();
    if (!display) return false;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(display->connection, &xcb_test_id);
    const bool trusted = xtest && xtest->present;
    xcb_disconnect(display->connection);
    return trusted;
}

}  // namespace kavra
