#include "Views/SidebarSetup.h"

#include "Platform/Linux/X11AccessibilityPermission.h"
#include "Platform/Linux/X11Keyboard.h"
#include "Platform/Linux/X11PointerPressMonitor.h"
#include "Platform/Linux/XTestKeystrokeSynthesizer.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModelDependencies.h"
#include "Views/SidebarPanelWindow.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kavra {

void setUpSidebar(AppModel& model, std::shared_ptr<Workspace> workspace) {
    const std::shared_ptr<X11Keyboard> keyboard = X11Keyboard::connect();
    SidebarHotkeyManager& hotkeys = SidebarHotkeyManager::shared();
    hotkeys.setActivationHandler([] { SidebarManager::shared().toggleSidebarFromHotkey(); });
    if (keyboard) hotkeys.setup(keyboard);
    SidebarManager::shared().configure(
        model, SidebarEnvironment{
                   .panelFactory = &SidebarPanelWindow::make,
                   .workspace = std::move(workspace),
                   .keyCapture = keyboard,
                   .accessibility = std::make_shared<X11AccessibilityPermission>(),
                   .screens = {},
                   .mousePosition = {},
                   .showAccessibilityAlert = &showSidebarAccessibilityAlert,
                   .pasteboard = liveDesktopPasteboard(),
                   .keystrokes = std::make_shared<XTestKeystrokeSynthesizer>(),
                   .pasteboardText = [] { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); },
                   .pointerPresses = std::make_shared<X11PointerPressMonitor>(),
               });
}

}  // namespace kavra
