#include "Platform/Linux/X11DesktopServices.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/Linux/WaylandPasteboard.h"
#include "Platform/Linux/X11AccessibilityPermission.h"
#include "Platform/Linux/X11Keyboard.h"
#include "Platform/Linux/X11Pasteboard.h"
#include "Platform/Linux/X11PointerPressMonitor.h"
#include "Platform/Linux/X11Workspace.h"
#include "Platform/Linux/XTestKeystrokeSynthesizer.h"

namespace kavra {

namespace {

// On a Wayland desktop whose compositor offers data control, the clipboard
// goes through it (the X11 one, through XWayland, should the compositor go
// away); otherwise the X11 clipboard.
std::shared_ptr<Pasteboard> makeSessionPasteboard() {
    if (std::shared_ptr<Pasteboard> wayland =
            WaylandPasteboard::connect([] { return std::make_shared<X11Pasteboard>(); }))
        return wayland;
    return std::make_shared<X11Pasteboard>();
}

}  // namespace

DesktopServices makeX11Desktop() {
    auto icons = std::make_shared<const DesktopEntryAppIconProvider>();
    return DesktopServices{
        .pasteboard = makeSessionPasteboard(),
        .workspace = std::make_shared<X11Workspace>(
            std::make_shared<DesktopEntryIndex>(DesktopEntryAppIconProvider::defaultDataDirs()), icons),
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
