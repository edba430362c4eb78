#include "Platform/Linux/X11DesktopServices.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/Linux/X11AccessibilityPermission.h"
#include "Platform/Linux/X11Keyboard.h"
#include "Platform/Linux/X11Pasteboard.h"
#include "Platform/Linux/X11PointerPressMonitor.h"
#include "Platform/Linux/X11Workspace.h"
#include "Platform/Linux/XTestKeystrokeSynthesizer.h"

namespace kavra {

DesktopServices makeX11Desktop() {
    auto icons = std::make_shared<const DesktopEntryAppIconProvider>();
    return DesktopServices{
        .pasteboard = std::make_shared<X11Pasteboard>(),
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
