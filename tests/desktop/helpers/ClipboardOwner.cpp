// A CLIPBOARD owner for the desktop tests: offers the targets it is given,
// sends large ones in INCR chunks, and can play a silent owner or one that
// dies in the middle of a transfer, or one slow to answer (or never
// answering one target).
//   kavra_clipboard_owner [--silent] [--chunk N] [--chunk-delay-ms N]
//                         [--die-after-chunks N] [--reply-delay-ms N]
//                         [--ignore-target NAME]
//                         [--serve-after-loss] [--report-chunks]
//                         [--await-input] [--burst N [--burst-gap-ms N]]
//                         TARGET=text:VALUE | TARGET=fill:BYTES | TARGET=file:PATH ...
// Prints "owned" once it holds the clipboard, "request" as each request
// arrives and, with --report-chunks, "chunk" as each INCR chunk is sent;
// exits when it loses it (after answering the requests before that), or,
// with --serve-after-loss, goes on serving as toolkits do, until killed.
// With --await-input it prints "ready" once connected and takes the
// clipboard only when its standard input ends. With --burst it takes the clipboard N times, --burst-gap-ms apart
// (1 by default), each time with a window of its own whose text values end
// in "-" and the number of the take (from 0), serves every one of them until
// killed, and prints "burst done" after the last take.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

xcb_connection_t* c;

xcb_atom_t atom(const std::string& name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(r);
    return a;
}

struct Offer {
    xcb_atom_t target;
    std::string data;
    bool text = false;  // a text: value, numbered in a burst
};

struct Transfer {
    xcb_atom_t type;
    const std::string* data;
    size_t offset = 0;
    bool finished = false;
};

}  // namespace

int main(int argc, char** argv) {
    bool silent = false;
    size_t chunk = 256 * 1024;
    int chunkDelayMs = 0;
    int dieAfterChunks = -1;
    int replyDelayMs = 0;
    bool serveAfterLoss = false;
    bool reportChunks = false;
    std::string ignoredTarget;
    bool awaitInput = false;
    int burst = 0;
    int burstGapMs = 1;
    struct Spec {
        std::string target;
        std::string data;
        bool text;
    };
    std::vector<Spec> specs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--silent")
            silent = true;
        else if (arg == "--chunk" && i + 1 < argc)
            chunk = std::stoul(argv[++i]);
        else if (arg == "--chunk-delay-ms" && i + 1 < argc)
            chunkDelayMs = std::stoi(argv[++i]);
        else if (arg == "--die-after-chunks" && i + 1 < argc)
            dieAfterChunks = std::stoi(argv[++i]);
        else if (arg == "--reply-delay-ms" && i + 1 < argc)
            replyDelayMs = std::stoi(argv[++i]);
        else if (arg == "--serve-after-loss")
            serveAfterLoss = true;
        else if (arg == "--report-chunks")
            reportChunks = true;
        else if (arg == "--ignore-target" && i + 1 < argc)
            ignoredTarget = argv[++i];
        else if (arg == "--await-input")
            awaitInput = true;
        else if (arg == "--burst" && i + 1 < argc)
            burst = std::stoi(argv[++i]);
        else if (arg == "--burst-gap-ms" && i + 1 < argc)
            burstGapMs = std::stoi(argv[++i]);
        else {
            // TARGET=text:VALUE, TARGET=fill:BYTES or TARGET=file:PATH (the
            // file's bytes as they are); a target may hold "=" itself.
            size_t eq = arg.find("=text:");
            if (eq == std::string::npos) eq = arg.find("=fill:");
            if (eq == std::string::npos) eq = arg.find("=file:");
            if (eq == std::string::npos) return 2;
            const std::string value = arg.substr(eq + 1);
            std::string data;
            const bool text = value.rfind("text:", 0) == 0;
            if (text) {
                data = value.substr(5);
            } else if (value.rfind("file:", 0) == 0) {
                std::ifstream file(value.substr(5), std::ios::binary);
                if (!file) return 2;
                data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            } else {
                data.assign(std::stoul(value.substr(5)), 'a');
            }
            specs.push_back({arg.substr(0, eq), std::move(data), text});
        }
    }
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 3;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t clipboard = atom("CLIPBOARD"), targets = atom("TARGETS"), incr = atom("INCR");
    const xcb_atom_t ignored = ignoredTarget.empty() ? xcb_atom_t{XCB_ATOM_NONE} : atom(ignoredTarget);
    std::vector<Offer> offers;
    // Moved, not copied: a 200 MB offer copied twice kept a loaded machine's
    // owner from taking the clipboard within the tests' wait.
    for (Spec& spec : specs) offers.push_back({atom(spec.target), std::move(spec.data), spec.text});

    if (awaitInput) {
        std::printf("ready\n");
        std::fflush(stdout);
        char buffer[256];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
        }
    }
    // Each take of the clipboard is a window of its own; the requests name it.
    std::map<xcb_window_t, int> takes;
    const auto take = [&] {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
        const int number = static_cast<int>(takes.size());
        takes[window] = number;
        return window;
    };
    const xcb_window_t window = take();
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    if (!owner || owner->owner != window) return 4;
    free(owner);
    std::printf("owned\n");
    std::fflush(stdout);
    if (burst > 0) serveAfterLoss = true;
    auto nextTake = std::chrono::steady_clock::now() + std::chrono::milliseconds(burstGapMs);
    // A burst's numbered texts, made once each.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, std::string> numbered;
    const auto dataOf = [&](const Offer& o, xcb_window_t takenBy) -> const std::string* {
        if (burst <= 0 || !o.text) return &o.data;
        const auto [it, made] = numbered.try_emplace({takenBy, o.target});
        if (made) {
            const auto take = takes.find(takenBy);
            it->second = o.data + "-" + std::to_string(take == takes.end() ? 0 : take->second);
        }
        return &it->second;
    };

    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;
    int chunksSent = 0;
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) return 0;
            int timeout = -1;
            if (static_cast<int>(takes.size()) < burst) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= nextTake) {
                    take();
                    xcb_flush(c);
                    nextTake += std::chrono::milliseconds(burstGapMs);
                    if (static_cast<int>(takes.size()) == burst) {
                        std::printf("burst done\n");
                        std::fflush(stdout);
                    }
                    continue;
                }
                timeout = static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(nextTake - now).count());
            }
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, timeout);
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR && !serveAfterLoss) return 0;
        if (type == XCB_SELECTION_REQUEST && !silent &&
            reinterpret_cast<xcb_selection_request_event_t*>(event)->target != ignored) {
            const auto* req = reinterpret_cast<xcb_selection_request_event_t*>(event);
            std::printf("request\n");
            std::fflush(stdout);
            if (replyDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(replyDelayMs));
            const xcb_atom_t property = req->property == XCB_ATOM_NONE ? req->target : req->property;
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = req->time;
            notify.requestor = req->requestor;
            notify.selection = req->selection;
            notify.target = req->target;
            notify.property = XCB_ATOM_NONE;
            if (req->target == targets) {
                std::vector<xcb_atom_t> list{targets};
                for (const Offer& o : offers) list.push_back(o.target);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                                    static_cast<uint32_t>(list.size()), list.data());
                notify.property = property;
            } else {
                for (const Offer& o : offers) {
                    if (o.target != req->target) continue;
                    const std::string* data = dataOf(o, req->owner);
                    if (data->size() > chunk) {
                        const uint32_t size = static_cast<uint32_t>(data->size());
                        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                        xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &mask);
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, incr, 32, 1, &size);
                        transfers[{req->requestor, property}] = Transfer{o.target, data};
                    } else {
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, o.target, 8,
                                            static_cast<uint32_t>(data->size()), data->data());
                    }
                    notify.property = property;
                    break;
                }
            }
            xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(c);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
            const auto it = transfers.find({p->window, p->atom});
            if (p->state == XCB_PROPERTY_DELETE && it != transfers.end()) {
                Transfer& t = it->second;
                if (chunkDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(chunkDelayMs));
                const size_t n = std::min(chunk, t.data->size() - t.offset);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, p->window, p->atom, t.type, 8, static_cast<uint32_t>(n),
                                    t.data->data() + t.offset);
                xcb_flush(c);
                t.offset += n;
                if (reportChunks) {
                    std::printf("chunk\n");
                    std::fflush(stdout);
                }
                if (n == 0) transfers.erase(it);
                if (++chunksSent == dieAfterChunks) _exit(0);
            }
        }
        free(event);
    }
}
