// A native Wayland window that stands for a text field, for the Wayland
// desktop tests: it pastes at Ctrl+V as an application does, reading the
// clipboard (text/plain;charset=utf-8) through the core data device, and
// prints what it pasted as "pasted <hex>". Prints "focused" when it gets the
// keyboard. Keys are read with the keymap the compositor sends, so a
// virtual keyboard's own keymap is honoured. Its app id is
// "kavra-text-field", or the first argument, so that two can stand apart.
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
wl_seat* seat = nullptr;
xdg_wm_base* wmBase = nullptr;
wl_data_device_manager* dataManager = nullptr;
wl_surface* surface = nullptr;
wl_keyboard* keyboard = nullptr;
// The clipboard's current offer, owned here and replaced by the device's selection event; null
// while the clipboard is empty.
wl_data_offer* selection = nullptr;
xkb_context* xkb = nullptr;
xkb_keymap* keymap = nullptr;
xkb_state* state = nullptr;
wl_display* display = nullptr;

// Flushed line by line, since stdout into a pipe is block-buffered and a waiting reader would see
// nothing.
void say(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

// Shares an anonymous memory file with the compositor. For 320 x 120 the stride is 320 * 4 = 1280
// bytes and the size 1280 * 120 = 153600; filling it with 0xff makes each pixel white, the X byte
// being ignored.
wl_buffer* whiteBuffer(int width, int height) {
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = memfd_create("kavra-text-field", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    std::memset(pixels, 0xff, size);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland has duplicated the descriptor for
    // sending, so both can be let go here.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// Blocks the event loop until the clipboard's owner closes its end of the pipe. An empty text
// still prints "pasted " with no digits, which sets it apart from "pasted-nothing", printed when
// there is no offer.
void paste() {
    if (!selection) {
        say("pasted-nothing");
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    wl_data_offer_receive(selection, "text/plain;charset=utf-8", fds[1]);
    // Our own write end must be closed, or the read below would never see the end of the data.
    close(fds[1]);
    // The request is only queued until now; reading without this flush would wait for an owner
    // that was never asked.
    wl_display_flush(display);
    std::string data;
    char chunk[4096];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) data.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    std::string hex = "pasted ";
    static const char digits[] = "0123456789abcdef";
    // Unsigned, so that bytes from 0x80 up shift to an index of 8 to 15 and not to a negative one.
    // 0xe2 becomes "e2".
    for (const unsigned char c : data) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    say(hex);
}

const wl_keyboard_listener keyboardListener = {
    .keymap =
        [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t size) {
            char* text = static_cast<char*>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
            // The mapping outlives the descriptor, which this client has to close even when mmap
            // fails.
            close(fd);
            if (text == MAP_FAILED) return;
            // The state and keymap are replaced together. If the new keymap doesn't compile, state
            // stays null and the key and modifier handlers do nothing until a usable one comes.
            if (state) xkb_state_unref(state);
            if (keymap) xkb_keymap_unref(keymap);
            keymap = xkb_keymap_new_from_string(xkb, text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
            state = keymap ? xkb_state_new(keymap) : nullptr;
        },
    .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) { say("focused"); },
    .leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) { say("unfocused"); },
    .key =
        [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
            if (!state || pressed != WL_KEYBOARD_KEY_STATE_PRESSED) return;
            // Wayland sends evdev key codes and xkb counts from 8 higher: the V key is 47 here and
            // 55 in the keymap.
            const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, key + 8);
            // The call returns -1 when the keymap has no such modifier, hence the comparison with
            // 0.
            const bool ctrl = xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
            // Shift or Caps Lock turns the symbol into a capital V, so both are accepted.
            if (ctrl && (sym == XKB_KEY_v || sym == XKB_KEY_V)) paste();
        },
    .modifiers =
        [](void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
            // The compositor reports the modifiers already worked out, so key events don't update
            // the state themselves. The group is passed as the locked layout, the last argument.
            if (state) xkb_state_update_mask(state, depressed, latched, locked, 0, 0, group);
        },
    .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
};

// A headless compositor's seat gains its keyboard with the first (virtual) one.
const wl_seat_listener seatListener = {
    .capabilities =
        [](void*, wl_seat* which, uint32_t capabilities) {
            // Capabilities can be announced again; the keyboard is taken once, so its listener
            // isn't added twice.
            if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) || keyboard) return;
            keyboard = wl_seat_get_keyboard(which);
            wl_keyboard_add_listener(keyboard, &keyboardListener, nullptr);
        },
    .name = [](void*, wl_seat*, const char*) {},
};

// The offered types are ignored because paste() asks for one fixed type. The empty handlers must
// stay: libwayland aborts on an event whose handler is null.
const wl_data_offer_listener offerListener = {
    .offer = [](void*, wl_data_offer*, const char*) {},
    .source_actions = [](void*, wl_data_offer*, uint32_t) {},
    .action = [](void*, wl_data_offer*, uint32_t) {},
};

const wl_data_device_listener deviceListener = {
    .data_offer = [](void*, wl_data_device*,
                     wl_data_offer* offer) { wl_data_offer_add_listener(offer, &offerListener, nullptr); },
    .enter = [](void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer*) {},
    .leave = [](void*, wl_data_device*) {},
    .motion = [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    .drop = [](void*, wl_data_device*) {},
    .selection =
        [](void*, wl_data_device*, wl_data_offer* offer) {
            // The client has to destroy the offer that a new selection replaces. A null offer
            // means the clipboard was emptied, and paste() then finds nothing.
            if (selection) wl_data_offer_destroy(selection);
            selection = offer;
        },
};

// A client that leaves pings unanswered may be treated as hung.
const xdg_wm_base_listener wmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const xdg_surface_listener xdgSurfaceListener = {
    .configure =
        [](void*, xdg_surface* xdgSurface, uint32_t serial) {
            // The acknowledgement must come before the commit that answers this configure. The
            // first buffer may be attached only after the first configure, which is why drawing
            // happens here and not in main.
            xdg_surface_ack_configure(xdgSurface, serial);
            // Made once and attached again at later configures; the window keeps its 320 x 120
            // whatever size is suggested.
            static wl_buffer* buffer = whiteBuffer(320, 120);
            wl_surface_attach(surface, buffer, 0, 0);
            wl_surface_commit(surface);
        },
};

const xdg_toplevel_listener toplevelListener = {
    .configure = [](void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {},
    .close = [](void*, xdg_toplevel*) { std::_Exit(0); },
    .configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

const wl_registry_listener registryListener = {
    .global =
        [](void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            // Each global is bound at a fixed version, which decides the events its listener can
            // receive. Only the first seat is used.
            const std::string which = interface;
            if (which == "wl_compositor")
                compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
            else if (which == "wl_shm")
                shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            else if (which == "wl_seat" && !seat)
                seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
            else if (which == "xdg_wm_base")
                wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
            else if (which == "wl_data_device_manager")
                dataManager = static_cast<wl_data_device_manager*>(
                    wl_registry_bind(registry, name, &wl_data_device_manager_interface, 3));
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

}  // namespace

int main(int argc, char** argv) {
    display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "text field: no compositor\n");
        return 1;
    }
    xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    // Returns once the registry's initial globals have been announced, so the pointers checked
    // next are filled in.
    wl_display_roundtrip(display);
    if (!compositor || !shm || !seat || !wmBase || !dataManager) {
        std::fprintf(stderr, "text field: the compositor lacks a global it needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(wmBase, &wmBaseListener, nullptr);
    // Added before events are dispatched again, as the seat reports its capabilities after being
    // bound and the keyboard is obtained from that event.
    wl_seat_add_listener(seat, &seatListener, nullptr);
    wl_data_device_add_listener(wl_data_device_manager_get_data_device(dataManager, seat), &deviceListener, nullptr);
    surface = wl_compositor_create_surface(compositor);
    xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, surface);
    xdg_surface_add_listener(xdgSurface, &xdgSurfaceListener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, nullptr);
    xdg_toplevel_set_app_id(toplevel, argc > 1 ? argv[1] : "kavra-text-field");
    xdg_toplevel_set_title(toplevel, "Text field");
    // This first commit carries no buffer: it asks the compositor for the initial configure, whose
    // handler then attaches one and makes the window appear.
    wl_surface_commit(surface);
    // Each pass sends queued requests, waits for events and runs the handlers above on this
    // thread. It ends when the connection fails.
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}
