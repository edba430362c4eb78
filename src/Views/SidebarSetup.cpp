#include "Views/SidebarSetup.h"

#include "Platform/Linux/X11AccessibilityPermission.h"
#include "Platform/Linux/X11Keyboard.h"
#include "Platform/Linux/X11PointerPressMonitor.h"
#include "Platform/Linux/XTestKeystrokeSynthesizer.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppModelDependencies.h"
#include "ViewModels/AppModelSidebarPorts.h"
#include "Views/SidebarPanelWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace kavra {

void setUpSidebar(AppModel& model, SidebarHotkeyManager& hotkeys, std::shared_ptr<Workspace> workspace) {
    const std::shared_ptr<X11Keyboard> keyboard = X11Keyboard::connect();
    SidebarManager& sidebar = model.sidebarManager();
    hotkeys.setActivationHandler([sidebar = QPointer<SidebarManager>(&sidebar)] {
        if (sidebar) sidebar->toggleSidebarFromHotkey();
    });
    if (keyboard) hotkeys.setup(keyboard);
    sidebar.configure(makeSidebarModelPorts(model),
                      SidebarEnvironment{
                          .panelFactory = [model = QPointer<AppModel>(&model)]() -> std::unique_ptr<SidebarPanel> {
                              if (!model) return nullptr;
                              return SidebarPanelWindow::make(*model);
                          },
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
