#include "Views/SidebarSetup.h"

#include "Platform/DesktopServices.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Views/SidebarPanelWindow.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kavra {

void setUpSidebar(AppModel& model, const DesktopServices& desktop) {
    SidebarHotkeyManager& hotkeys = SidebarHotkeyManager::shared();
    hotkeys.setActivationHandler([] { SidebarManager::shared().toggleSidebarFromHotkey(); });
    if (desktop.hotKeys) hotkeys.setup(desktop.hotKeys);
    SidebarManager::shared().configure(
        model, SidebarEnvironment{
                   .panelFactory = &SidebarPanelWindow::make,
                   .workspace = desktop.workspace,
                   .keyCapture = desktop.keyCapture,
                   .accessibility = desktop.accessibility,
                   .screens = {},
                   .mousePosition = {},
                   .showAccessibilityAlert = &showSidebarAccessibilityAlert,
                   .pasteboard = desktop.pasteboard,
                   .keystrokes = desktop.keystrokes,
                   .pasteboardText = [] { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); },
                   .pointerPresses = desktop.pointerPresses,
               });
}

}  // namespace kavra
