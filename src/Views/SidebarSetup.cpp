/*
 * Connects the sidebar manager to the application model and the desktop services. The hotkey is
 * wired first, and then the manager is configured with the model ports and an environment that
 * includes a factory for the panel window. The handler and the factory outlive this call, so they
 * hold the manager and the model through QPointer.
 */
#include "Views/SidebarSetup.h"

#include "Models/LanguageManager.h"
#include "Platform/DesktopNotifier.h"
#include "Platform/DesktopServices.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppModelSidebarPorts.h"
#include "Views/SidebarPanelWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace kavra {

void setUpSidebar(AppModel& model, SidebarHotkeyManager& hotkeys, const DesktopServices& desktop,
                  SidebarViewActions shellActions, GlobalHotKey hotKey) {
    SidebarManager& sidebar = model.sidebarManager();
    // Without a registered hotkey this part is skipped, but the sidebar is still configured below.
    if (hotKey == GlobalHotKey::registered) {
        // Set before setup() so that the first press already finds its handler.
        hotkeys.setActivationHandler([sidebar = QPointer<SidebarManager>(&sidebar)](const QString& activationToken) {
            if (sidebar) sidebar->toggleSidebarFromHotkey(activationToken);
        });
        if (desktop.hotKeys) hotkeys.setup(desktop.hotKeys);
    }
    auto panelFactory = [model = QPointer<AppModel>(&model),
                         shellActions = std::move(shellActions)]() -> std::unique_ptr<SidebarPanel> {
        // Once the model is gone there is no panel to build, and the caller gets null.
        if (!model) return nullptr;
        return SidebarPanelWindow::make(*model, shellActions);
    };
    sidebar.configure(makeSidebarModelPorts(model),
                      SidebarEnvironment{
                          .panelFactory = std::move(panelFactory),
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
                          .notifyDesktop =
                              [notifier = desktop.notifier](const QString& message) {
                                  // Without a notifier the message is dropped silently.
                                  if (notifier) notifier->notify(localized(QStringLiteral("Kavra Clipboard")), message);
                              },
                      });
}

}  // namespace kavra
