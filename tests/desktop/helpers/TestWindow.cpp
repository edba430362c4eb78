// A top-level window for the workspace tests, with the properties it is told:
//   kavra_testwindow [--class INSTANCE,CLASS] [--gtk-id ID] [--pid N | --own-pid]
//                    [--title TITLE] [--icon RRGGBB]
// Prints "ready <window id>" once mapped; stays until killed.
#include <xcb/xcb.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_connection_t* c;

// Waits for the server's reply, so each call costs a round trip. The 0 is only_if_exists: a name
// the server doesn't know yet is created. A failed request gives XCB_ATOM_NONE, and xcb leaves
// freeing the reply to the caller.
xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

void setString(xcb_window_t w, xcb_atom_t name, xcb_atom_t type, const std::string& value) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, name, type, 8, value.size(), value.data());
}

}  // namespace

int main(int argc, char** argv) {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 3;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    // xcb reads these in ascending order of the mask bits, back pixel before event mask. Without
    // the structure events no MapNotify would arrive and "ready" would not be printed.
    const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 100, 100, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--class") {
            // WM_CLASS holds two strings, each ended by a null byte: "probe,Probe" is stored as 5
            // + 1 + 5 + 1 = 12 bytes, and setString sends them all because it takes the length
            // from the string's size.
            std::string wmClass = value;
            wmClass[wmClass.find(',')] = '\0';
            wmClass.push_back('\0');
            setString(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
            ++i;
        } else if (arg == "--gtk-id") {
            setString(w, atom("_GTK_APPLICATION_ID"), utf8, value);
            ++i;
        } else if (arg == "--pid" || arg == "--own-pid") {
            const std::uint32_t pid = arg == "--pid" ? std::stoul(value) : static_cast<std::uint32_t>(getpid());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
            if (arg == "--pid") ++i;
        } else if (arg == "--title") {
            setString(w, atom("_NET_WM_NAME"), utf8, value);
            setString(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, value);
            ++i;
        } else if (arg == "--icon") {
            std::vector<std::uint32_t> icon{16, 16};
            // Width and height come first, then 16 * 16 = 256 ARGB pixels; resize fills only the
            // new elements. "ff0000" gives 0xffff0000, an opaque red.
            icon.resize(2 + 256, 0xff000000u | std::stoul(value, nullptr, 16));
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, icon.size(),
                                icon.data());
            ++i;
        }
    }
    // Mapped after the properties are set, so a window manager finds them when it first handles
    // the window.
    xcb_map_window(c, w);
    xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit marks events that came through SendEvent, so it is masked off before the
        // comparison.
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(event);
        if (mapped) {
            std::printf("ready %u\n", w);
            std::fflush(stdout);
        }
    }
    return 0;
}
