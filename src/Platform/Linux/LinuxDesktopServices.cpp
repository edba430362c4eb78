#include "Platform/Linux/LinuxDesktopServices.h"

#include "Platform/Linux/DesktopBackends.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/Linux/DesktopSession.h"
#include "Platform/Linux/Portals/FreedesktopNotifier.h"
#include "Platform/Linux/Portals/PortalHotKeyRegistrar.h"
#include "Platform/Linux/Portals/PortalRemoteDesktop.h"
#include "Platform/Linux/Wayland/WaylandKeystrokeSynthesizer.h"
#include "Platform/Linux/Wayland/WaylandPasteboard.h"
#include "Platform/Linux/Wayland/WaylandProbe.h"
#include "Platform/Linux/Wayland/WaylandWorkspace.h"
#include "Platform/Linux/X11/X11AccessibilityPermission.h"
#include "Platform/Linux/X11/X11Keyboard.h"
#include "Platform/Linux/X11/X11Pasteboard.h"
#include "Platform/Linux/X11/X11PointerPressMonitor.h"
#include "Platform/Linux/X11/X11Workspace.h"
#include "Platform/Linux/X11/XTestKeystrokeSynthesizer.h"

#include <QDBusConnection>
#include <QDebug>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <future>
#include <memory>
#include <optional>

namespace kavra {
namespace {

// The hot key of a Wayland desktop: the desktop binds it (the portal, else a
// command its key settings run), since an X11 grab fires only while an X11
// window has the keyboard. The X11 keyboard stays the key capture of our own
// windows, and lets the keyboard go for a stop as before.
class DesktopHotKeys final : public HotKeyRegistrar {
public:
    DesktopHotKeys(std::unique_ptr<PortalHotKeyRegistrar> portal, std::shared_ptr<X11Keyboard> keyboard)
        : portal_(std::move(portal)), keyboard_(std::move(keyboard)) {}

    void setPressHandler(PressHandler handler) override { portal_->setPressHandler(std::move(handler)); }
    HotKeyRegistration registerHotKey(const HotKey& key, std::uint32_t identifier) override {
        return portal_->registerHotKey(key, identifier);
    }
    void unregisterHotKey(std::uint64_t reference) override { portal_->unregisterHotKey(reference); }
    HotKeyRoute route() const override { return portal_->route(); }
    QString assignedKeys() const override { return portal_->assignedKeys(); }
    QString desktopName() const override { return portal_->desktopName(); }
    void setRouteHandler(RouteHandler handler) override { portal_->setRouteHandler(std::move(handler)); }
    QString takeActivationToken() override { return portal_->takeActivationToken(); }
    void setAskingWindow(std::uint32_t window) override { portal_->setAskingWindow(window); }
    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t nativeKeycode) const override {
        return keyboard_ ? keyboard_->unshiftedKeysym(nativeKeycode) : std::nullopt;
    }
    KeyboardGrabs* grabbingKeyboard() override { return keyboard_.get(); }

private:
    std::unique_ptr<PortalHotKeyRegistrar> portal_;
    std::shared_ptr<X11Keyboard> keyboard_;
};

// A Wayland desktop that offers no way to type into other windows: XTest
// would reach X11 windows only, and most are native.
class NoSynthesizedInput final : public AccessibilityPermission {
public:
    bool isTrusted() const override { return false; }
    AccessibilityGrant howGranted() const override { return AccessibilityGrant::notOffered; }
};

}  // namespace

const DesktopSession& probedDesktopSession() {
    static const DesktopSession session = [] {
        DesktopSession probed =
            DesktopSession::fromEnvironment([](const char* name) { return qEnvironmentVariable(name); });
        // The compositor and the session bus asked side by side.
        std::future<std::optional<QStringList>> globals;
        if (probed.isWayland) globals = std::async(std::launch::async, [] { return probeWaylandGlobals(); });
        probed.sessionBus = QDBusConnection::sessionBus().isConnected();
        if (globals.valid())
            if (const std::optional<QStringList> offered = globals.get()) probed.takeGlobals(*offered);
        qInfo().noquote() << "Desktop:" << probed.describe();
        return probed;
    }();
    return session;
}

namespace {

// The output side; with `keyboard`, the virtual keyboard `backends` chooses
// is connected into it beside the other Wayland backends. Each of those has
// a connection of its own whose first answers wait on the compositor: made
// side by side, start-up waits for the slowest of them, not for their sum.
DesktopServices makeOutput(const DesktopBackends& backends, std::shared_ptr<WaylandKeystrokeSynthesizer>* keyboard) {
    auto icons = std::make_shared<const DesktopEntryAppIconProvider>();
    auto entries = std::make_shared<DesktopEntryIndex>(DesktopEntryAppIconProvider::defaultDataDirs());
    // On a Wayland session without the toplevel list (GNOME, KDE Plasma),
    // XWayland's active window says nothing of the native windows: an X11
    // window is in front only while it has the keyboard.
    const bool x11WindowsOnly =
        probedDesktopSession().isWayland && backends.front == DesktopBackends::FrontApplication::x11Windows;
    std::shared_ptr<Workspace> workspace = std::make_shared<X11Workspace>(entries, icons, x11WindowsOnly);
    // The application in front from the compositor's toplevel list, X11
    // windows and the rest from the X11 window list. Made on a thread of its
    // own, then handed to this one, where it answers.
    std::future<std::shared_ptr<Workspace>> toplevels;
    if (backends.front == DesktopBackends::FrontApplication::waylandToplevels) {
        toplevels = std::async(std::launch::async, [x11 = workspace, entries, icons, here = QThread::currentThread()] {
            auto made = std::make_shared<WaylandWorkspace>(x11, entries, icons);
            made->moveToThread(here);
            return std::shared_ptr<Workspace>(std::move(made));
        });
    }
    std::future<std::shared_ptr<WaylandKeystrokeSynthesizer>> virtualKeyboard;
    if (keyboard && backends.paste == DesktopBackends::Paste::virtualKeyboard) {
        virtualKeyboard = std::async(std::launch::async, [] {
            return std::shared_ptr<WaylandKeystrokeSynthesizer>(WaylandKeystrokeSynthesizer::connect());
        });
    }
    // The clipboard from the compositor's data control (the X11 clipboard
    // through XWayland, should the compositor go away), else the X11 one.
    // On this thread: the fallback is made in its turn.
    std::shared_ptr<Pasteboard> pasteboard;
    if (backends.clipboard == DesktopBackends::Clipboard::waylandDataControl)
        pasteboard = WaylandPasteboard::connect([] { return std::make_shared<X11Pasteboard>(); });
    if (!pasteboard) pasteboard = std::make_shared<X11Pasteboard>();
    if (toplevels.valid()) workspace = toplevels.get();
    if (virtualKeyboard.valid()) *keyboard = virtualKeyboard.get();
    return DesktopServices{
        .pasteboard = std::move(pasteboard),
        .workspace = std::move(workspace),
        .appIconProvider = icons,
        .installedApplications = std::make_shared<const DesktopEntryApplications>(),
    };
}

// `desktop` with the input side; `virtualKeyboard` is the one connected, if any.
DesktopServices addInput(DesktopServices desktop, const DesktopSession& session, const DesktopBackends& backends,
                         std::shared_ptr<WaylandKeystrokeSynthesizer> virtualKeyboard) {
    const std::shared_ptr<X11Keyboard> keyboard = X11Keyboard::connect();
    if (backends.hotKey == DesktopBackends::HotKey::portal) {
        desktop.hotKeys = std::make_shared<DesktopHotKeys>(
            std::make_unique<PortalHotKeyRegistrar>(PortalHotKeyRegistrar::Options{.desktopName = session.desktopName}),
            keyboard);
    } else {
        desktop.hotKeys = keyboard;
    }
    desktop.keyCapture = keyboard;
    if (virtualKeyboard) {
        desktop.accessibility = virtualKeyboard;
        desktop.keystrokes = std::move(virtualKeyboard);
    } else if (backends.paste == DesktopBackends::Paste::xtest) {
        desktop.accessibility = std::make_shared<X11AccessibilityPermission>();
        desktop.keystrokes = std::make_shared<XTestKeystrokeSynthesizer>();
    } else if (session.sessionBus) {
        // The desktop's remote-desktop portal, if it has one: it says so
        // itself (not offered, one warning) when it has none.
        auto portal = std::make_shared<PortalRemoteDesktop>(PortalRemoteDesktop::Options{
            .tokenFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/app.kavra.ClipboardManager/remote-desktop-restore-token")});
        desktop.accessibility = portal;
        desktop.keystrokes = portal;
    } else {
        qWarning() << "Paste at the cursor: this desktop offers no virtual keyboard; the clip stays on the clipboard";
        desktop.accessibility = std::make_shared<NoSynthesizedInput>();
    }
    desktop.pointerPresses = std::make_shared<X11PointerPressMonitor>();
    if (session.sessionBus) desktop.notifier = std::make_shared<FreedesktopNotifier>();
    return desktop;
}

}  // namespace

DesktopServices makeLinuxDesktop() { return makeOutput(chooseDesktopBackends(probedDesktopSession()), nullptr); }

DesktopServices withLinuxInput(DesktopServices desktop) {
    const DesktopSession& session = probedDesktopSession();
    const DesktopBackends backends = chooseDesktopBackends(session);
    std::shared_ptr<WaylandKeystrokeSynthesizer> virtualKeyboard;
    if (backends.paste == DesktopBackends::Paste::virtualKeyboard)
        virtualKeyboard = WaylandKeystrokeSynthesizer::connect();
    return addInput(std::move(desktop), session, backends, std::move(virtualKeyboard));
}

DesktopServices makeLinuxDesktopWithInput() {
    const DesktopSession& session = probedDesktopSession();
    const DesktopBackends backends = chooseDesktopBackends(session);
    std::shared_ptr<WaylandKeystrokeSynthesizer> virtualKeyboard;
    DesktopServices desktop = makeOutput(backends, &virtualKeyboard);
    return addInput(std::move(desktop), session, backends, std::move(virtualKeyboard));
}

}  // namespace kavra
