// The X11 desktop through EWMH: active window, applications, activation.
#include "Platform/Linux/X11/X11Workspace.h"
#include "Platform/AppIconProvider.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/X11/X11Display.h"
#include "Platform/Linux/X11/X11QtClient.h"
#include "Platform/PngEncoding.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QSet>
#include <QSocketNotifier>
#include <QUrl>

#include <xcb/xcb.h>

#include <unistd.h>

// Answers questions about X11 windows by synchronous round trips on one private connection, and
// turns changes of the active window into applicationActivated signals. The constructor fills x_;
// without a display it stays null. Events are served when the socket notifier fires or by a queued
// call to serveEvents, because waiting for a reply can pull events off the socket. serveEvents
// compares frontWindow with lastActive_ and resolves a new window through applicationForWindow, as
// frontmostApplication and runningApplications do. Revealing and opening files goes through D-Bus
// and QDesktopServices and needs no X display.
Q_LOGGING_CATEGORY(lcWorkspace, "app.kavra.ClipboardManager.Workspace")

namespace kavra {
namespace {

constexpr int iconSize = 64;
// The largest _NET_WM_ICON we read: 4 MiB, a 1024-pixel square.
constexpr std::uint32_t maxIconWords = 1024 * 1024 + 2;
// Checked on each edge before the pixel count, so that a width or height read from another
// client's property stays small enough for the int arguments of QImage.
constexpr std::uint32_t maxIconEdge = 1024;
// Window classes and ids are short; longer values are cut.
constexpr std::uint32_t maxStringWords = 1024;

}  // namespace

// Owns the xcb connection and closes it when destroyed. The helpers block until the server
// replies; a failed request, for example on a window that has just closed, gives a null reply,
// which they turn into none, false or XCB_WINDOW_NONE.
struct X11Workspace::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE, wmPid = XCB_ATOM_NONE, gtkApplicationId = XCB_ATOM_NONE,
               wmIcon = XCB_ATOM_NONE, clientList = XCB_ATOM_NONE, frameExtents = XCB_ATOM_NONE,
               utf8String = XCB_ATOM_NONE;
    // XWayland, with native Wayland windows unseen here beside ours.
    bool xwayland = false;

    ~Connection() {
        if (c) xcb_disconnect(c);
    }

    xcb_atom_t intern(const char* name) const { return internAtom(c, name); }

    // The property's value (up to `maxWords` 32-bit units); none when absent
    // or of another type.
    std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                       std::uint32_t maxWords) const {
        XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, maxWords), nullptr));
        // For a property of another type the server still replies, naming the real type but
        // sending no value, so the type has to be compared here. An absent property has type None.
        if (!reply || reply->type == XCB_ATOM_NONE || reply->type != type) return std::nullopt;
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // The type is a parameter because window ids are read this way as well as numbers. A property
    // holding a list yields its first element; an empty value, or one of fewer than four bytes,
    // yields none.
    std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const {
        const auto value = property(window, name, type, 1);
        if (!value || value->size() < 4) return std::nullopt;
        std::uint32_t result;
        std::memcpy(&result, value->constData(), 4);
        return result;
    }

    // The child of the root that holds `window`; none for None, PointerRoot
    // or the root itself.
    xcb_window_t topLevel(xcb_window_t window) const {
        // Climbs one parent per round trip. For a client window inside a frame, the first reply
        // names the frame and the second names the root, so the frame is returned. The tree can
        // change between requests, and the depth limit bounds the climb.
        for (int depth = 0; window > XCB_INPUT_FOCUS_POINTER_ROOT && window != root && depth < 32; ++depth) {
            XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree) return XCB_WINDOW_NONE;
            if (tree->parent == root) return window;
            window = tree->parent;
        }
        return XCB_WINDOW_NONE;
    }

    // Whether the X input focus is in `window`'s top level (its frame, itself
    // or a child of it).
    bool hasInputFocus(xcb_window_t window) const {
        XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!focus || focus->focus <= XCB_INPUT_FOCUS_POINTER_ROOT) return false;
        // Both sides are reduced to their top level because the focus may sit in a child while the
        // active window is the client inside a frame. The test for XCB_WINDOW_NONE keeps two
        // failed climbs from counting as equal.
        const xcb_window_t top = topLevel(window);
        return top != XCB_WINDOW_NONE && topLevel(focus->focus) == top;
    }

    bool exists(xcb_window_t window) const {
        XcbReply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        return reply != nullptr;
    }
};

X11Workspace::X11Workspace(std::shared_ptr<DesktopEntryIndex> entries, std::shared_ptr<const AppIconProviding> icons,
                           bool onXWayland, QObject* parent)
    : Workspace(parent), entries_(std::move(entries)), icons_(std::move(icons)) {
    const std::optional<X11Display> display = X11Display::connect();
    if (!display) {
        qCWarning(lcWorkspace) << "Workspace unavailable: no X display";
        return;
    }
    auto x = std::make_unique<Connection>();
    x->c = display->connection;
    x->root = display->root;
    x->activeWindow = x->intern("_NET_ACTIVE_WINDOW");
    x->wmPid = x->intern("_NET_WM_PID");
    x->gtkApplicationId = x->intern("_GTK_APPLICATION_ID");
    x->wmIcon = x->intern("_NET_WM_ICON");
    x->clientList = x->intern("_NET_CLIENT_LIST");
    x->frameExtents = x->intern("_NET_FRAME_EXTENTS");
    x->utf8String = x->intern("UTF8_STRING");
    x->xwayland = onXWayland;
    // On XWayland the root also hears the focus going to None as a native
    // window takes the keyboard (the active window may stay as it was).
    const std::uint32_t mask =
        XCB_EVENT_MASK_PROPERTY_CHANGE | (x->xwayland ? XCB_EVENT_MASK_FOCUS_CHANGE : XCB_EVENT_MASK_NO_EVENT);
    // Selected before lastActive_ is first read, so that a change after that read still produces
    // an event. The mask belongs to this connection alone and leaves the window manager's own
    // selection on the root as it is.
    xcb_change_window_attributes(x->c, x->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x->c);
    // The result feeds only xwayland_, which mayHideFront returns. The focus test in frontWindow
    // depends on x_->xwayland instead, which comes from onXWayland alone. The 8 is the length of
    // the extension name.
    XcbReply<xcb_query_extension_reply_t> xwayland(
        xcb_query_extension_reply(x->c, xcb_query_extension(x->c, 8, "XWAYLAND"), nullptr));
    // The extension came with Xwayland 23.1; an older one (Debian 12's 22.1)
    // is known only from the session the caller probed.
    xwayland_ = onXWayland || (xwayland && xwayland->present);
    // The move comes first because frontWindow reads through x_. Recording the current window
    // keeps the one already in front from being reported as an activation.
    x_ = std::move(x);
    lastActive_ = frontWindow();
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(x_->c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Workspace::serveEvents);
}

X11Workspace::~X11Workspace() = default;

bool X11Workspace::isAvailable() const { return x_ != nullptr; }

// Queued rather than called directly, so that a const query does not emit applicationActivated
// before it has returned to its caller. The pending call is dropped if this object is destroyed
// first.
void X11Workspace::scheduleServeEvents() const {
    // A reply wait may have queued events that the socket will not announce again.
    QMetaObject::invokeMethod(const_cast<X11Workspace*>(this), &X11Workspace::serveEvents, Qt::QueuedConnection);
}

void X11Workspace::serveEvents() {
    if (!x_) return;
    bool activeChanged = false;
    // Drains the whole queue before looking at the desktop, so a burst of changes costs one look
    // and reports only the window in front at the end.
    while (xcb_generic_event_t* event = xcb_poll_for_event(x_->c)) {
        // The top bit marks events made with SendEvent; masking it lets those match too. Errors of
        // unchecked requests also arrive here, with type 0, match neither branch and are freed.
        const auto type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (p->window == x_->root && p->atom == x_->activeWindow) activeChanged = true;
        } else if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
            activeChanged = true;
        }
        std::free(event);
    }
    if (!activeChanged) return;
    const std::uint32_t active = frontWindow();
    // frontWindow waited for replies and may have queued further events, so another pass is
    // scheduled even when the window is the same. The passes end because one that finds no
    // relevant event returns above, before any round trip.
    scheduleServeEvents();
    if (active == lastActive_) return;
    // Taken before applicationForWindow, whose round trips and icon work would otherwise delay the
    // time reported for the switch.
    const auto time = PlatformClock::now();
    if (!active) {
        // On X11 a moment without an active window is a switch under way. On
        // XWayland a native window has the keyboard: no application we know
        // is in front, and the one before is not.
        if (!x_->xwayland) return;
        // Zero makes a return to the same X11 window count as a change. The sequence A, none, A
        // therefore emits an empty application and then A on XWayland, while on plain X11
        // lastActive_ stays at A and nothing is emitted.
        lastActive_ = 0;
        qCInfo(lcWorkspace) << "No X11 window has the keyboard";
        emit applicationActivated(RunningApplication{}, time);
        return;
    }
    // Stored before the signal, so that a slot leading back into serveEvents does not report the
    // same window twice. If the window closes before it can be resolved, no signal follows.
    lastActive_ = active;
    if (const auto app = applicationForWindow(active)) emit applicationActivated(*app, time);
}

std::uint32_t X11Workspace::frontWindow() const {
    const std::uint32_t active = activeWindow();
    // XWayland's active window may be left over from before a native window
    // took the keyboard: it counts only while it has the input focus.
    if (active && x_->xwayland && !x_->hasInputFocus(active)) return 0;
    return active;
}

// The root's property as the window manager set it, without the focus test that frontWindow adds.
// An absent property, a failed read and a stored None all come out as 0.
std::uint32_t X11Workspace::activeWindow() const {
    if (!x_) return 0;
    return x_->cardinal(x_->root, x_->activeWindow, XCB_ATOM_WINDOW).value_or(0);
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const {
    if (!x_) return std::nullopt;
    const std::uint32_t active = frontWindow();
    scheduleServeEvents();
    if (!active) return std::nullopt;
    return applicationForWindow(active);
}

// The window can close between any two of the requests below. Only the first check then gives
// none; later failures leave the field concerned empty or on its next fallback.
std::optional<RunningApplication> X11Workspace::applicationForWindow(std::uint32_t window) const {
    if (!x_ || !window) return std::nullopt;
    scheduleServeEvents();
    if (!x_->exists(window)) return std::nullopt;
    RunningApplication app;
    app.window = window;
    if (const auto pid = x_->cardinal(window, x_->wmPid, XCB_ATOM_CARDINAL); pid && *pid > 0) app.pid = *pid;

    QString instance, windowClass;
    if (const auto wmClass = x_->property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, maxStringWords)) {
        // WM_CLASS holds two strings, each ended by a zero byte: instance xterm and class XTerm
        // split into xterm, XTerm and an empty rest. value(1) gives an empty array when there is
        // no second string.
        const QList<QByteArray> parts = wmClass->split('\0');
        if (!parts.isEmpty()) instance = QString::fromLocal8Bit(parts.value(0));
        windowClass = QString::fromLocal8Bit(parts.value(1));
    }
    if (instance.isEmpty() && windowClass.isEmpty()) {
        if (app.pid) {
            // The target is empty when the link cannot be read, for example for another user's
            // process, and the name then stays unset.
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(*app.pid));
            if (!exe.isEmpty()) app.localizedName = QFileInfo(exe).fileName();
        }
        return app;
    }
    if (windowClass.isEmpty()) windowClass = instance;

    std::optional<DesktopEntry> entry;
    if (const auto gtkId = x_->property(window, x_->gtkApplicationId, x_->utf8String, maxStringWords)) {
        const QString id = QString::fromUtf8(*gtkId).trimmed();
        // Another client wrote this id, so it is used for a lookup only if it passes the check.
        // Once accepted it remains the identifier even without a matching entry, and WM_CLASS then
        // serves only as the fallback name.
        if (AppIconProviding::isLookupSafeAppId(id)) {
            app.bundleIdentifier = id;
            entry = entries_->entry(id);
        }
    }
    // An entry that declares its StartupWMClass beats one whose id merely matches, and at each
    // stage the class is tried before the instance.
    if (!app.bundleIdentifier) {
        entry = entries_->entryForStartupWMClass(windowClass);
        if (!entry) entry = entries_->entryForStartupWMClass(instance);
        if (!entry) entry = entries_->entryForIdIgnoringCase(windowClass);
        if (!entry) entry = entries_->entryForIdIgnoringCase(instance);
        app.bundleIdentifier = entry ? entry->id : windowClass;
    }
    const QString entryName = entry ? entry->displayName() : QString();
    app.localizedName = entryName.isEmpty() ? windowClass : entryName;

    if (entry && icons_) app.iconPNGData = icons_->iconPNGData(entry->id, iconSize);
    if (!app.iconPNGData) {
        const auto icon = x_->property(window, x_->wmIcon, XCB_ATOM_CARDINAL, maxIconWords);
        if (icon) {
            // Pick the smallest picture at least 64 pixels wide, else the largest.
            const auto* words = reinterpret_cast<const std::uint32_t*>(icon->constData());
            const qsizetype count = icon->size() / 4;
            QImage best;
            // The property is a run of pictures, each a width, a height and one word per pixel. A
            // 16-pixel square takes 2 + 256 = 258 words, so the next header is at words[258].
            for (qsizetype i = 0; i + 2 <= count;) {
                const std::uint32_t w = words[i], h = words[i + 1];
                // The next header can only be found through this picture's size, so an empty,
                // oversized or cut picture ends the search. What best holds by then is still used.
                if (!w || !h || w > maxIconEdge || h > maxIconEdge ||
                    std::uint64_t(w) * h > std::uint64_t(count - i - 2))
                    break;
                // Wraps the property's bytes without copying; pixels are copied only when a
                // picture becomes best.
                const QImage picture(reinterpret_cast<const uchar*>(words + i + 2), int(w), int(h), int(w) * 4,
                                     QImage::Format_ARGB32);
                // With widths 16, 48, 128 and 256, best grows to 48 and then 128 while it is under
                // 64; 256 is refused because it is wider than a picture that already suffices. Had
                // 256 come before 128, the last condition would have moved best down to 128.
                const bool better = best.isNull() || (best.width() < iconSize && picture.width() > best.width()) ||
                                    (picture.width() >= iconSize && picture.width() < best.width());
                if (better) best = picture.copy();
                i += 2 + qsizetype(w) * h;
            }
            app.iconPNGData = squareIconPNG(best, iconSize);
        }
    }
    return app;
}

// Decides from app.window alone, so callers may pass an application with nothing else set. A
// window that X11QtClient does not claim and that carries no _NET_WM_PID counts as foreign.
bool X11Workspace::isOwn(const RunningApplication& app) const {
    const std::uint32_t window = app.window;
    if (!window) return false;
    if (X11QtClient::ownsWindow(window)) return true;
    if (!x_) return false;
    const auto pid = x_->cardinal(window, x_->wmPid, XCB_ATOM_CARDINAL);
    return pid && *pid == static_cast<std::uint32_t>(getpid());
}

bool X11Workspace::ownWindowHasKeyboard() const {
    const std::uint32_t active = activeWindow();
    if (!active) return false;
    RunningApplication app;
    app.window = active;
    return isOwn(app);
}

// GNOME's portal makes its question an X11 window transient for ours, but
// mutter maps it without the keyboard once the portal's connection has seen
// a key (its user time then predates ours): a key meant for the question
// would reach our window.
bool X11Workspace::activateQuestionOver(std::uint32_t window) {
    if (!x_ || !window) return false;
    const std::uint32_t active = activeWindow();
    // The limit counts 32-bit units, so up to 65536 window ids are read.
    const auto list = x_->property(x_->root, x_->clientList, XCB_ATOM_WINDOW, 65536);
    if (!list) return false;
    const auto* windows = reinterpret_cast<const std::uint32_t*>(list->constData());
    for (qsizetype i = 0; i < list->size() / 4; ++i) {
        // The active window already has what activation would give it, so a question that is in
        // front leads to false and not to another request.
        if (windows[i] == window || windows[i] == active) continue;
        // A missing hint is an empty optional, which compares unequal to every id, so windows that
        // are transient for nothing are skipped here too.
        if (x_->cardinal(windows[i], XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW) != window) continue;
        RunningApplication question;
        question.window = windows[i];
        // Our own dialogs may be transient for the same window. The first one from another client
        // is activated and ends the search.
        if (isOwn(question)) continue;
        return activate(question);
    }
    return false;
}

// True means that the request was sent, not that the window came to the front: the window manager
// decides that later, and isActive tells the outcome.
bool X11Workspace::activate(const RunningApplication& app) {
    if (!x_ || !app.window || !x_->exists(app.window)) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = app.window;
    message.type = x_->activeWindow;
    message.data.data32[0] = 2;  // source: a pager, which window managers obey
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = activeWindow();
    // Sent to the root with the substructure masks because that is where a window manager listens;
    // the window to activate travels inside the message.
    xcb_send_event(x_->c, 0, x_->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x_->c);
    scheduleServeEvents();
    return true;
}

bool X11Workspace::isActive(const RunningApplication& app) const {
    // A zero window is ruled out first, since activeWindow also gives 0 for none and the two would
    // compare equal.
    const bool active = app.window && activeWindow() == app.window;
    scheduleServeEvents();
    return active;
}

// Judges the window and not the process: an application whose window has closed counts as
// terminated even if its pid lives on.
bool X11Workspace::isTerminated(const RunningApplication& app) const {
    if (!x_ || !app.window) return true;
    scheduleServeEvents();
    return !x_->exists(app.window);
}

std::optional<QRect> X11Workspace::focusedWindowFrame(const RunningApplication& app) const {
    if (!x_ || !app.window) return std::nullopt;
    scheduleServeEvents();
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x_->c, xcb_get_geometry(x_->c, app.window), nullptr));
    // xcb_get_geometry gives a position relative to the parent, often the window manager's frame,
    // so the window's corner (0, 0) is translated to root coordinates and only the size is taken
    // from geometry.
    XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(x_->c, xcb_translate_coordinates(x_->c, app.window, x_->root, 0, 0), nullptr));
    if (!geometry || !origin) return std::nullopt;
    QRect frame(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    if (const auto extents = x_->property(app.window, x_->frameExtents, XCB_ATOM_CARDINAL, 4);
        extents && extents->size() == 16) {
        std::uint32_t e[4];  // left, right, top, bottom
        std::memcpy(e, extents->constData(), sizeof e);
        // A client at (110, 137) of 800 by 600 with extents 10, 10, 37, 10 gives a frame at (100,
        // 100) of 820 by 647. Without usable extents the client area alone is returned.
        frame.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }
    return frame;
}

QList<RunningApplication> X11Workspace::runningApplications() const {
    QList<RunningApplication> result;
    if (!x_) return result;
    const auto list = x_->property(x_->root, x_->clientList, XCB_ATOM_WINDOW, 65536);
    if (!list) return result;
    QSet<std::int64_t> pids;
    const auto* windows = reinterpret_cast<const std::uint32_t*>(list->constData());
    for (qsizetype i = 0; i < list->size() / 4; ++i) {
        const auto pid = x_->cardinal(windows[i], x_->wmPid, XCB_ATOM_CARDINAL);
        // One result per process: the first listed window stands for the others with its pid, and
        // windows without a pid are left out.
        if (!pid || !*pid || pids.contains(*pid)) continue;
        // The pid is noted only once a window resolves, so if one has just closed, the process's
        // next window can still represent it.
        if (auto app = applicationForWindow(windows[i])) {
            pids.insert(*pid);
            result.append(std::move(*app));
        }
    }
    scheduleServeEvents();
    return result;
}

namespace {

// Looks at the strings alone, so a path on a slow or vanished mount does not block the caller. An
// empty list is refused, which lets revealPaths take the first element.
bool allLocalAbsolute(const QStringList& paths) {
    if (paths.isEmpty()) return false;
    for (const QString& path : paths) {
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    }
    return true;
}

// A file manager's FileManager1 call, falling back to opening `fallback`
// when no file manager answers. Nothing here looks at the file system. False
// only when there is no session bus and the fallback does not open.
bool callFileManager(QObject* context, const QString& method, const QStringList& paths, const QUrl& fallback) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return QDesktopServices::openUrl(fallback);
    QStringList uris;
    for (const QString& path : paths) uris << QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    call << uris << QString();
    // The call does not block. After 2000 ms without an answer it ends as an error, so a slow file
    // manager leads to the fallback just as a missing one does. The fallback URL is captured by
    // value because the lambda outlives this function.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [fallback](QDBusPendingCallWatcher* w) {
        if (w->isError()) QDesktopServices::openUrl(fallback);
        w->deleteLater();
    });
    return true;
}

}  // namespace

bool X11Workspace::reveal(const QString& path) {
    // Unlike revealPaths, this checks the file system and refuses a path that does not exist. The
    // fallback is the folder itself for a directory, else the folder that holds the file.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isAbsolute() || !file.exists()) return false;
    const QUrl folder = QUrl::fromLocalFile(file.isDir() ? file.absoluteFilePath() : file.absolutePath());
    return callFileManager(this, QStringLiteral("ShowItems"), {file.absoluteFilePath()}, folder);
}

bool X11Workspace::revealPaths(const QStringList& paths) {
    if (!allLocalAbsolute(paths)) return false;
    // The common parent, when no file manager selects them.
    QString parent = QFileInfo(QDir::cleanPath(paths.first())).path();
    for (const QString& path : paths) {
        const QString folder = QFileInfo(QDir::cleanPath(path)).path();
        // For /a/b/x and /a/d/z the parent starts as /a/b and climbs to /a, which holds both. The
        // added slash keeps /a/bc from passing as inside /a/b; the root already ends in one, and a
        // second would match no path.
        while (!(folder == parent ||
                 folder.startsWith(parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/'))))
            parent = QFileInfo(parent).path();
    }
    callFileManager(this, QStringLiteral("ShowItems"), paths, QUrl::fromLocalFile(parent));
    return true;
}

bool X11Workspace::openFolder(const QString& path) {
    if (!allLocalAbsolute({path})) return false;
    callFileManager(this, QStringLiteral("ShowFolders"), {path}, QUrl::fromLocalFile(path));
    return true;
}

bool X11Workspace::openFile(const QString& path) {
    if (!allLocalAbsolute({path})) return false;
    // Opens through the desktop's handler for the file, and here the result is that of openUrl
    // itself.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace kavra
