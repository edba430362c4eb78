/*
 * Brings up an X server and its window manager in stages, each one proved ready before the next
 * relies on it. The display number that Xvfb writes to a pipe becomes display_, and the two probe
 * functions and the tray check open short connections of their own to that display. The process
 * environment is set between the server and openbox, so it must not be moved after either the
 * openbox start or the QGuiApplication. Failures come back as a message in `error`, which has to
 * point to a string, and the harness object ends what had been started.
 */
#include "XServerHarness.h"

#include <QDir>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <csignal>
#include <thread>

namespace kavra::test {

using namespace std::chrono_literals;

namespace {

// True once the root window carries the property with one window id in it. It does not look at
// whether that window exists, nor whether the manager already handles requests;
// windowManagerMapsWindows() tests the latter.
bool hasSupportingWmCheck(const QByteArray& display) {
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        // The 1 is only_if_exists: before a client has interned the name the reply is
        // XCB_ATOM_NONE, which counts as no manager yet.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* p =
                xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // The request asks for one 32-bit unit, so a property that is set gives 4 bytes and a
            // missing one 0.
            found = p && xcb_get_property_value_length(p) == 4;
            free(p);
        }
        free(atom);
    }
    // xcb_connect returns an object even when it fails, so the failed connection is released here
    // too.
    xcb_disconnect(c);
    return found;
}

// Maps a probe window and waits until the window manager has let it map.
// openbox sets its check window before it enters its event loop, and a map
// request that comes in between can be dropped: the window then never maps.
// The probe is mapped again until one goes through, so that the clients a
// test starts afterwards meet a manager in its loop.
bool windowManagerMapsWindows(const QByteArray& display, std::chrono::milliseconds timeout) {
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    // Without this mask the server would not send the probe its MapNotify, and the wait would run
    // to its deadline.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool mapped = false;
    // Each round maps once and listens for 500 ms, so a timeout of 60 s allows about 120 tries.
    // The deadline is tested between rounds, and the last one may overrun it by about half a
    // second.
    while (!mapped && !xcb_connection_has_error(c) && std::chrono::steady_clock::now() < deadline) {
        xcb_map_window(c, probe);
        // xcb buffers requests; unflushed, the map request would stay in this process while the
        // loop waits for its answer.
        xcb_flush(c);
        const auto askAgain = std::chrono::steady_clock::now() + 500ms;
        while (!mapped && std::chrono::steady_clock::now() < askAgain) {
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, 50);
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                // The top bit marks events sent by a client and is masked off: 147 & 0x7f is 19,
                // MapNotify. Other structure events are freed and ignored.
                mapped = mapped || (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                free(event);
            }
        }
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    xcb_disconnect(c);
    return mapped;
}

}  // namespace

std::unique_ptr<XServerHarness> XServerHarness::start(QString* error, const QStringList& xvfbArguments) {
    // Owned from the first line on, so each early return below runs the destructor and with it
    // stop(). The constructor is private, which rules out std::make_unique.
    std::unique_ptr<XServerHarness> h(new XServerHarness);
    if (!hasProgram(QStringLiteral("Xvfb"))) {
        *error = QStringLiteral("Xvfb is not installed: install the Debian package xvfb");
        return nullptr;
    }
    if (!hasProgram(QStringLiteral("openbox"))) {
        *error = QStringLiteral("openbox is not installed: install the Debian package openbox");
        return nullptr;
    }
    if (!h->scratch_.isValid()) {
        *error = QStringLiteral("no scratch folder");
        return nullptr;
    }
    int displayPipe[2];
    // Close-on-exec keeps both ends from leaking into programs started later. Xvfb is told to
    // write to descriptor 3, so the write end passed to start() has to reach it under that number.
    if (pipe2(displayPipe, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe failed");
        return nullptr;
    }
    const bool started =
        h->xvfb_.start(QStringLiteral("Xvfb"),
                       QStringList{QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"),
                                   QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                   QStringLiteral("tcp"), QStringLiteral("-noreset")} +
                           xvfbArguments,
                       ChildProcess::Output::inherited, std::nullopt, displayPipe[1]);
    // Our copy of the write end must go before the loop reads: while it is open, an Xvfb that dies
    // causes no end of file, and the loop would wait out its 60 s.
    close(displayPipe[1]);
    QByteArray number;
    if (started) {
        // Seconds on a loaded machine (it compiles its keymap first); one
        // that fails closes the pipe at once.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!number.endsWith('\n') && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{displayPipe[0], POLLIN, 0};
            // A timeout or an interrupted poll goes back to the deadline test.
            if (poll(&fd, 1, 100) <= 0) continue;
            char c;
            // End of file means the writer is gone. Otherwise bytes gather up to the newline:
            // "99\n" is trimmed to "99" and gives the display ":99".
            if (read(displayPipe[0], &c, 1) != 1) break;
            number.append(c);
        }
    }
    close(displayPipe[0]);
    number = number.trimmed();
    if (number.isEmpty()) {
        *error = QStringLiteral("Xvfb did not start");
        return nullptr;
    }
    h->display_ = QStringLiteral(":") + QString::fromLatin1(number);

    const QString root = h->scratch_.path();
    for (const char* dir : {"home", "config", "data", "cache", "runtime", "data/applications"})
        QDir(root).mkpath(QString::fromLatin1(dir));
    // The XDG convention wants the runtime folder open to its owner alone, and Qt warns about
    // other modes.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // These settings apply to the whole process and stop() does not restore them.
    qputenv("DISPLAY", h->display_.toLocal8Bit());
    qputenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Keeps toolkits from finding the compositor of the session the tests were started in.
    qunsetenv("WAYLAND_DISPLAY");
    // No session bus, and an address that says so at once. Unset, it makes
    // libdbus autolaunch a bus by forking from Qt's D-Bus thread; under the
    // sanitizers that child can hang on an allocator lock another thread held
    // at the fork, and the process under test then waits for ever in its
    // first session-bus call.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + QStringLiteral("/runtime/no-session-bus")).toLocal8Bit());
    // X clients then look for their authority file in HOME, by now the scratch folder, rather than
    // use the outer session's.
    qunsetenv("XAUTHORITY");

    if (!h->openbox_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")})) {
        *error = QStringLiteral("openbox did not start");
        return nullptr;
    }
    // The property is awaited first, then a real map. Each wait has its own 60 s, as has the one
    // for Xvfb, so a start that fails late can take about three minutes.
    if (!h->waitForWindowManager(60s)) {
        *error = QStringLiteral("openbox did not come up on ") + h->display_;
        return nullptr;
    }
    if (!windowManagerMapsWindows(h->display_.toLocal8Bit(), 60s)) {
        *error = QStringLiteral("openbox does not map windows on ") + h->display_;
        return nullptr;
    }
    return h;
}

// stop() runs before the members are destroyed. scratch_ is declared first and so destroyed last,
// which keeps the folder in place until the programs using it have been stopped.
XServerHarness::~XServerHarness() { stop(); }

QString XServerHarness::dataHome() const { return scratch_.path() + QStringLiteral("/data"); }

// Polls about every 20 ms, with a new connection each time. It gives up early when openbox has
// exited, since the property could then no longer appear.
bool XServerHarness::waitForWindowManager(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (hasSupportingWmCheck(display_.toLocal8Bit())) return true;
        if (!openbox_.isRunning()) return false;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Needs a successful start() first, for display_ and the environment. When the selection stays
// unowned for 10 s this returns false and leaves trayer_ to stop().
bool XServerHarness::startTrayHost(QString* error) {
    if (!hasProgram(QStringLiteral("trayer"))) {
        *error = QStringLiteral("trayer is not installed: install the Debian package trayer");
        return false;
    }
    if (!trayer_.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                        QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--transparent"),
                        QStringLiteral("false"), QStringLiteral("--SetDockType"), QStringLiteral("true")})) {
        *error = QStringLiteral("trayer did not start");
        return false;
    }
    // The tray is there once the selection of screen 0 has an owner.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        xcb_connection_t* c = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
        bool owned = false;
        if (!xcb_connection_has_error(c)) {
            const char name[] = "_NET_SYSTEM_TRAY_S0";
            xcb_intern_atom_reply_t* atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
            if (atom) {
                xcb_get_selection_owner_reply_t* owner =
                    xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
                owned = owner && owner->owner != XCB_WINDOW_NONE;
                free(owner);
            }
            free(atom);
        }
        xcb_disconnect(c);
        if (owned) return true;
        if (!trayer_.isRunning()) break;
        std::this_thread::sleep_for(20ms);
    }
    *error = QStringLiteral("trayer did not take the system tray");
    return false;
}

// Clients end before the server, so that neither loses its display while still running. The
// destructor calls this again after an explicit stop, and trayer_ may never have been started, so
// ChildProcess::stop() has to accept both cases.
void XServerHarness::stop() {
    trayer_.stop();
    openbox_.stop();
    xvfb_.stop();
}

}  // namespace kavra::test
