#include "Platform/Linux/X11DesktopServices.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/Linux/DesktopSession.h"
#include "Platform/Linux/PortalHotKeyRegistrar.h"
#include "Platform/Linux/PortalRemoteDesktop.h"
#include "Platform/Linux/WaylandKeystrokeSynthesizer.h"
#include "Platform/Linux/WaylandPasteboard.h"
#include "Platform/Linux/WaylandWorkspace.h"
#include "Platform/Linux/X11AccessibilityPermission.h"
#include "Platform/Linux/X11Keyboard.h"
#include "Platform/Linux/X11Pasteboard.h"
#include "Platform/Linux/X11PointerPressMonitor.h"
#include "Platform/Linux/X11Workspace.h"
#include "Platform/Linux/XTestKeystrokeSynthesizer.h"

#include <QDBusConnection>
#include <QDebug>
#include <QStandardPaths>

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

DesktopServices makeX11Desktop() {
    auto icons = std::make_shared<const DesktopEntryAppIconProvider>();
    auto entries = std::make_shared<DesktopEntryIndex>(DesktopEntryAppIconProvider::defaultDataDirs());
    std::shared_ptr<Workspace> workspace = std::make_shared<X11Workspace>(entries, icons);
    std::shared_ptr<Pasteboard> pasteboard;
    // On a Wayland desktop whose compositor offers data control, the
    // clipboard and the application in front come from the compositor (the
    // X11 clipboard through XWayland, should the compositor go away);
    // otherwise the X11 ones.
    if (std::shared_ptr<Pasteboard> wayland =
            WaylandPasteboard::connect([] { return std::make_shared<X11Pasteboard>(); })) {
        pasteboard = std::move(wayland);
        workspace = std::make_shared<WaylandWorkspace>(workspace, entries, icons);
    } else {
        pasteboard = std::make_shared<X11Pasteboard>();
    }
    return DesktopServices{
        .pasteboard = std::move(pasteboard),
        .workspace = std::move(workspace),
        .appIconProvider = icons,
        .installedApplications = std::make_shared<const DesktopEntryApplications>(),
    };
}

DesktopServices withX11Input(DesktopServices desktop) {
    const std::shared_ptr<X11Keyboard> keyboard = X11Keyboard::connect();
    const DesktopSession& session = DesktopSession::current();
    if (session.isWayland) {
        desktop.hotKeys = std::make_shared<DesktopHotKeys>(
            std::make_unique<PortalHotKeyRegistrar>(PortalHotKeyRegistrar::Options{.desktopName = session.desktopName}),
            keyboard);
    } else {
        desktop.hotKeys = keyboard;
    }
    desktop.keyCapture = keyboard;
    if (session.isWayland) {
        // Paste at the cursor through the compositor's virtual keyboard, else none.
        if (std::shared_ptr<WaylandKeystrokeSynthesizer> virtualKeyboard = WaylandKeystrokeSynthesizer::connect()) {
            desktop.accessibility = virtualKeyboard;
            desktop.keystrokes = virtualKeyboard;
        } else if (QDBusConnection::sessionBus().isConnected()) {
            // The desktop's remote-desktop portal, if it has one: it says so
            // itself (not offered, one warning) when it has none.
            auto portal = std::make_shared<PortalRemoteDesktop>(PortalRemoteDesktop::Options{
                .tokenFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/app.kavra.ClipboardManager/remote-desktop-restore-token")});
            desktop.accessibility = portal;
            desktop.keystrokes = portal;
        } else {
            qWarning()
                << "Paste at the cursor: this desktop offers no virtual keyboard; the clip stays on the clipboard";
            desktop.accessibility = std::make_shared<NoSynthesizedInput>();
        }
    } else {
        desktop.accessibility = std::make_shared<X11AccessibilityPermission>();
        desktop.keystrokes = std::make_shared<XTestKeystrokeSynthesizer>();
    }
    desktop.pointerPresses = std::make_shared<X11PointerPressMonitor>();
    return desktop;
}

}  // namespace kavra
