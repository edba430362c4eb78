// A Wayland client that takes the clipboard through data control and serves
// it as told, for the Wayland desktop tests: well, or as a hostile owner.
//
//   kavra_waylandclipboardowner [--serve MODE] TYPE=text:DATA ...
//   MODE: whole (default), silent (never writes), trickle (a byte every
//   200 ms), forever (writes without end), exit (ends at the first request),
//   byte (writes one byte and holds the pipe open, even once replaced: it
//   then lives on until it is ended)
//   kavra_waylandclipboardowner --flood N TYPE=text:DATA ...
//   sets the clipboard N times in a row, each copy but the last silent
//   (its requests kept unanswered), the last one served whole
//   kavra_waylandclipboardowner --ask N TYPE
//   not an owner but a reader: asks the clipboard's owner N times for TYPE
//   and never reads an answer, holding every pipe until it is ended; prints
//   "asked" once the compositor has passed on every request
//   kavra_waylandclipboardowner --ask N --at-once [--one-per-message] TYPE
//   the same, the requests sent as fast as the connection takes them, as
//   many as a message carries (28), or each in a message of its own
//   kavra_waylandclipboardowner --take TYPE
//   a reader that takes the first 64 KiB of TYPE and prints "took", takes
//   the rest once its standard input ends, then prints "got BYTES"
//
// Prints "ready" once the compositor has made it the clipboard's owner, and
// ends when another client takes the clipboard.
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Offer {
    std::string type;
    std::string data;
};

struct Trickle {
    int fd;
    std::string data;
    std::size_t next = 0;
};

std::string mode = "whole";
std::vector<Offer> offers;
std::vector<int> silent;
std::vector<Trickle> trickles;
wl_seat* seat = nullptr;
zwlr_data_control_manager_v1* manager = nullptr;
bool cancelled = false;
bool announced = false;

// Once it owns the clipboard (a reader may ask before the owner's own round trip ends).
void announce() {
    if (announced) return;
    announced = true;
    std::printf("ready\n");
    std::fflush(stdout);
}

void onGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

void writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

void onSend(void*, zwlr_data_control_source_v1*, const char* type, std::int32_t fd) {
    std::string data;
    for (const Offer& o : offers)
        if (o.type == type) data = o.data;
    if (mode == "exit") {
        announce();
        std::_Exit(0);
    }
    if (mode == "silent") {
        silent.push_back(fd);
        return;
    }
    if (mode == "byte") {
        const char first = data.empty() ? 'x' : data.front();
        if (write(fd, &first, 1) < 0) {
            close(fd);
            return;
        }
        silent.push_back(fd);
        return;
    }
    if (mode == "trickle") {
        trickles.push_back({fd, data.empty() ? std::string("x") : data});
        return;
    }
    if (mode == "forever") {
        const std::string block(65536, 'x');
        for (;;) {
            if (write(fd, block.data(), block.size()) < 0) break;
        }
        close(fd);
        return;
    }
    writeAll(fd, data);
    close(fd);
}

void onCancelled(void*, zwlr_data_control_source_v1*) { cancelled = true; }

}  // namespace

zwlr_data_control_source_v1* lastSource = nullptr;

// A flooding copy's request is kept unanswered, the last one's served.
void onFloodSend(void* data, zwlr_data_control_source_v1* source, const char* type, std::int32_t fd) {
    if (source == lastSource) return onSend(data, source, type, fd);
    silent.push_back(fd);
}

void onFloodCancelled(void*, zwlr_data_control_source_v1* source) {
    if (source == lastSource) cancelled = true;
}

// The reader's offers: the clipboard's as the device last named it.
zwlr_data_control_offer_v1* selection = nullptr;

void onOffer(void*, zwlr_data_control_offer_v1*, const char*) {}

void onDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    static const zwlr_data_control_offer_v1_listener offerListener = {.offer = onOffer};
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, nullptr);
}

void onSelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    if (selection && selection != offer) zwlr_data_control_offer_v1_destroy(selection);
    selection = offer;
}

void onPrimarySelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    if (offer) zwlr_data_control_offer_v1_destroy(offer);
}

void onFinished(void*, zwlr_data_control_device_v1*) {}

// Every descriptor this process may have.
void raiseDescriptorLimit() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

// Follows the clipboard on `device`; false when it holds nothing.
bool followSelection(wl_display* display, zwlr_data_control_device_v1* device) {
    static const zwlr_data_control_device_v1_listener deviceListener = {.data_offer = onDataOffer,
                                                                        .selection = onSelection,
                                                                        .finished = onFinished,
                                                                        .primary_selection = onPrimarySelection};
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, nullptr);
    wl_display_roundtrip(display);
    return selection != nullptr;
}

// Asks the clipboard's owner `count` times for `type`, reading nothing;
// `atOnce` sends the requests as fast as the connection takes them,
// `onePerMessage` each in a message of its own.
int ask(wl_display* display, zwlr_data_control_device_v1* device, int count, bool atOnce, bool onePerMessage,
        const std::string& type) {
    if (!followSelection(display, device)) return 5;
    raiseDescriptorLimit();
    std::vector<int> held;
    for (int i = 0; i < count; ++i) {
        int ends[2];
        if (pipe(ends) != 0) return 6;
        zwlr_data_control_offer_v1_receive(selection, type.c_str(), ends[1]);
        // At once: as many as a message carries (28 descriptors), as fast
        // as the compositor takes them.
        while ((!atOnce || onePerMessage || i % 28 == 27 || i == count - 1) && wl_display_flush(display) < 0 &&
               errno == EAGAIN) {
            pollfd out{wl_display_get_fd(display), POLLOUT, 0};
            poll(&out, 1, -1);
        }
        close(ends[1]);
        held.push_back(ends[0]);
        if (atOnce) continue;
        // One at a time, with a moment for the owner to take it: the
        // compositor passes each on with a descriptor, and disconnects an
        // owner with more of them waiting than its buffer holds (28).
        wl_display_roundtrip(display);
        usleep(1000);
    }
    wl_display_roundtrip(display);
    std::printf("asked\n");
    std::fflush(stdout);
    while (wl_display_dispatch(display) >= 0) {
    }
    pause();
    return 0;
}

// Reads `fd` until `bytes` more have come or it ends; the bytes read.
std::size_t readSome(int fd, std::size_t bytes) {
    std::vector<char> buffer(65536);
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = read(fd, buffer.data(), std::min(buffer.size(), bytes - got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Takes a part of `type`, then the rest once told to.
int take(wl_display* display, zwlr_data_control_device_v1* device, const std::string& type) {
    if (!followSelection(display, device)) return 5;
    int ends[2];
    if (pipe(ends) != 0) return 6;
    zwlr_data_control_offer_v1_receive(selection, type.c_str(), ends[1]);
    wl_display_flush(display);
    close(ends[1]);
    std::size_t got = readSome(ends[0], 65536);
    std::printf("took\n");
    std::fflush(stdout);
    char line[64];
    while (read(STDIN_FILENO, line, sizeof line) > 0) {
    }
    got += readSome(ends[0], static_cast<std::size_t>(-1));
    std::printf("got %zu\n", got);
    std::fflush(stdout);
    return 0;
}

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    int flood = 0;
    int asks = 0;
    bool atOnce = false;
    bool onePerMessage = false;
    bool taking = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--serve" && i + 1 < argc) {
            mode = argv[++i];
            continue;
        }
        if (arg == "--flood" && i + 1 < argc) {
            flood = std::atoi(argv[++i]);
            continue;
        }
        if (arg == "--ask" && i + 1 < argc) {
            asks = std::atoi(argv[++i]);
            continue;
        }
        if (arg == "--at-once") {
            atOnce = true;
            continue;
        }
        if (arg == "--one-per-message") {
            onePerMessage = true;
            continue;
        }
        if (arg == "--take") {
            taking = true;
            continue;
        }
        if (asks > 0 || taking) {
            offers.push_back({arg, {}});
            continue;
        }
        const std::size_t eq = arg.find("=text:");
        if (eq == std::string::npos) {
            std::fprintf(stderr, "bad offer: %s\n", arg.c_str());
            return 2;
        }
        offers.push_back({arg.substr(0, eq), arg.substr(eq + 6)});
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 3;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener = {.global = onGlobal, .global_remove = onGlobalRemove};
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!seat || !manager) return 4;
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    if (asks > 0)
        return offers.size() == 1 ? ask(display, device, asks, atOnce, onePerMessage, offers.front().type) : 2;
    if (taking) return offers.size() == 1 ? take(display, device, offers.front().type) : 2;
    if (flood > 0) {
        // Every request kept open: as many descriptors as the system allows.
        raiseDescriptorLimit();
        static const zwlr_data_control_source_v1_listener floodListener = {.send = onFloodSend,
                                                                           .cancelled = onFloodCancelled};
        for (int i = 0; i < flood; ++i) {
            zwlr_data_control_source_v1* s = zwlr_data_control_manager_v1_create_data_source(manager);
            if (i == flood - 1) lastSource = s;
            zwlr_data_control_source_v1_add_listener(s, &floodListener, nullptr);
            for (const Offer& o : offers) zwlr_data_control_source_v1_offer(s, o.type.c_str());
            zwlr_data_control_device_v1_set_selection(device, s);
            // The compositor's requests of the replaced copies are taken as
            // they come, and a reader is given a moment: one whose events
            // pile past the compositor's buffer is disconnected.
            wl_display_roundtrip(display);
            usleep(500);
        }
        wl_display_roundtrip(display);
        announce();
        while (!cancelled && wl_display_dispatch(display) >= 0) {
        }
        return 0;
    }
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager);
    static const zwlr_data_control_source_v1_listener sourceListener = {.send = onSend, .cancelled = onCancelled};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    for (const Offer& o : offers) zwlr_data_control_source_v1_offer(source, o.type.c_str());
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    announce();
    while (!cancelled) {
        wl_display_flush(display);
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&fd, 1, trickles.empty() ? -1 : 200) < 0) break;
        if ((fd.revents & POLLIN) && wl_display_dispatch(display) < 0) break;
        for (Trickle& t : trickles) {
            if (t.fd < 0) continue;
            if (write(t.fd, &t.data[t.next % t.data.size()], 1) < 0) {
                close(t.fd);
                t.fd = -1;
            }
            ++t.next;
        }
    }
    // Replaced, it still holds what it began to send, as a child left
    // serving a copy would.
    if (mode == "byte") pause();
    for (const int fd : silent) close(fd);
    return 0;
}
