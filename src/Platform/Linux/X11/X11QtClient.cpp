// Qt's X11 connection and the windows it created.
#include "Platform/Linux/X11/X11QtClient.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "Platform/Linux/X11/X11Display.h"
#include "Platform/QuitSignals.h"

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace kavra {
namespace {

// How long the X server has to take our connection before a launch says it
// cannot be reached; a server answers at once, even over a slow remote link.
constexpr std::chrono::milliseconds kServerAnswerBound{10000};
// After a quit's signal, how long the check still has: a launch whose
// server answers by then becomes the application and quits at once, any
// other ends with the signal.
constexpr std::chrono::milliseconds kServerAnswerAfterQuitSignal{500};

// Gives a window just created the default colormap of the screen whose
// visual it has; it is not mapped yet, so the change is in place before its
// first paint.
void useDefaultColormap(xcb_connection_t* c, xcb_window_t window) {
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes) return;
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem; xcb_screen_next(&screen)) {
        if (screen.data->root_visual != attributes->visual) continue;
        if (attributes->colormap == screen.data->default_colormap) return;
        const std::uint32_t colormap = screen.data->default_colormap;
        xcb_change_window_attributes(c, window, XCB_CW_COLORMAP, &colormap);
        xcb_flush(c);
        return;
    }
}

class ColormapSharing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            if (auto* c = static_cast<xcb_connection_t*>(X11QtClient::connection()))
                useDefaultColormap(c, static_cast<xcb_window_t>(static_cast<QWindow*>(watched)->winId()));
        }
        return false;
    }
};

Q_LOGGING_CATEGORY(lcClipboardHandOver, "kavra.clipboard.handover")

// Ends the wait when the manager's answer to our SAVE_TARGETS request comes.
class SaveTargetsAnswer : public QAbstractNativeEventFilter {
public:
    SaveTargetsAnswer(xcb_window_t requestor, QEventLoop& loop) : requestor_(requestor), loop_(loop) {}
    bool answered = false;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(event)->requestor != requestor_) return false;
        answered = true;
        loop_.quit();
        return true;
    }

private:
    xcb_window_t requestor_;
    QEventLoop& loop_;
};

}  // namespace

std::optional<std::string> X11QtClient::unreachableServer() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "xcb") return std::nullopt;
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) return std::string("DISPLAY is not set");
    const std::string unreachable = "the X server of DISPLAY=" + display.toStdString() + " cannot be reached";
    const auto serverAnswers = [] {
        const auto reached = X11Display::connect();
        if (reached) xcb_disconnect(reached->connection);
        return reached.has_value();
    };
    // xcb's connect waits without end for a server that takes the
    // connection and never answers, and a TCP display whose host drops the
    // packets holds it for minutes: it runs on a thread of its own, left
    // behind at the bound, while this one waits with the quit's signals
    // watched (QuitSignals::waitReadable).
    struct Check {
        int fds[2] = {-1, -1};
        std::atomic<bool> reached{false};
        ~Check() {
            for (const int fd : fds)
                if (fd >= 0) ::close(fd);
        }
    };
    const auto check = std::make_shared<Check>();
    if (::pipe2(check->fds, O_CLOEXEC) != 0) return serverAnswers() ? std::nullopt : std::optional(unreachable);
    try {
        std::thread([check, serverAnswers] {
            check->reached = serverAnswers();
            const char done = 1;
            (void)!::write(check->fds[1], &done, 1);
        }).detach();
    } catch (const std::system_error&) {
        return serverAnswers() ? std::nullopt : std::optional(unreachable);
    }
    if (!QuitSignals::waitReadable(check->fds[0], kServerAnswerBound, kServerAnswerAfterQuitSignal))
        return "the X server of DISPLAY=" + display.toStdString() + " did not answer within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kServerAnswerBound).count()) + " s";
    if (check->reached) return std::nullopt;
    return unreachable;
}

void X11QtClient::handClipboardToManager(std::chrono::milliseconds bound) {
    auto* c = static_cast<xcb_connection_t*>(connection());
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!c || !clipboard || !clipboard->ownsClipboard()) return;
    const xcb_atom_t manager = internAtom(c, "CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = internAtom(c, "SAVE_TARGETS");
    const xcb_atom_t property = internAtom(c, "KAVRA_SAVE_TARGETS");
    if (manager == XCB_ATOM_NONE || saveTargets == XCB_ATOM_NONE || property == XCB_ATOM_NONE) return;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr));
    if (owner && owner->owner != XCB_NONE && bound.count() > 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t requestor = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        QEventLoop loop;
        SaveTargetsAnswer answer(requestor, loop);
        QAbstractEventDispatcher::instance()->installNativeEventFilter(&answer);
        xcb_convert_selection(c, requestor, manager, saveTargets, property, XCB_CURRENT_TIME);
        xcb_flush(c);
        // The manager asks us for the content meanwhile; Qt's clipboard
        // answers from the event loop.
        QElapsedTimer waited;
        waited.start();
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        QAbstractEventDispatcher::instance()->removeNativeEventFilter(&answer);
        xcb_destroy_window(c, requestor);
        if (!answer.answered)
            qCWarning(lcClipboardHandOver, "The clipboard manager did not answer within %lld ms; the clipboard is left",
                      static_cast<long long>(waited.elapsed()));
    }
    // Given up here, so that Qt's own hand-over at its end has nothing to wait for.
    if (clipboard->ownsClipboard()) clipboard->clear(QClipboard::Clipboard);
    xcb_flush(c);
}

void X11QtClient::shareScreenColormap() {
    static QPointer<QObject> sharing;
    if (sharing || !qGuiApp || !connection()) return;
    sharing = new ColormapSharing(qGuiApp);
    qGuiApp->installEventFilter(sharing);
}

void* X11QtClient::connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

X11QtClient::ResourceRange X11QtClient::resourceRange() {
    auto* c = static_cast<xcb_connection_t*>(connection());
    if (!c) return {};
    const xcb_setup_t* setup = xcb_get_setup(c);
    return {.base = setup->resource_id_base, .mask = setup->resource_id_mask};
}

}  // namespace kavra
