#include "Platform/Linux/X11DesktopServices.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/Linux/WaylandPasteboard.h"
#include "Platform/Linux/WaylandWorkspace.h"
#include "Platform/Linux/X11AccessibilityPermission.h"
#include "Platform/Linux/X11Keyboard.h"
#include "Platform/Linux/X11Pasteboard.h"
#include "Platform/Linux/X11PointerPressMonitor.h"
#include "Platform/Linux/X11Workspace.h"
#include "Platform/Linux/XTestKeystrokeSynthesizer.h"

namespace kavra {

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
    desktop.hotKeys = keyboard;
    desktop.keyCapture = keyboard;
    desktop.accessibility = std::make_shared<X11AccessibilityPermission>();
    desktop.keystrokes = std::make_shared<XTestKeystrokeSynthesizer>();
    desktop.pointerPresses = std::make_shared<X11PointerPressMonitor>();
    return desktop;
}

}  // namespace kavra
