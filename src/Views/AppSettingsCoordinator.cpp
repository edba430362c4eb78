/*
 * Keeps one settings window for the process and builds it lazily, whether the first need is a
 * prewarm or an actual opening. Both paths go through ensureWindow(), which also remembers the
 * model it was given.
 */
#include "Views/AppSettingsCoordinator.h"

#include "Application/LanguageManager.h"
#include "ViewModels/AppModel.h"

#include <QWidget>

namespace kavra {

AppSettingsCoordinator& AppSettingsCoordinator::shared() {
    static AppSettingsCoordinator coordinator;
    return coordinator;
}

// Null once the model is destroyed, because the QPointer clears itself.
AppModel* AppSettingsCoordinator::appModel() const { return appModel_.data(); }

void AppSettingsCoordinator::setAppModel(AppModel* model) { appModel_ = model; }

QWidget* AppSettingsCoordinator::ensureWindow(AppModel& model) {
    appModel_ = &model;
    if (!window_) {
        window_ = std::make_unique<QWidget>();
        window_->setObjectName(QStringLiteral("SettingsWindow"));
        window_->resize(720, 560);
    }
    // Set on every call, not just at creation, so a reused window takes its title from the
    // language in force now.
    window_->setWindowTitle(localized(QStringLiteral("Settings")));
    return window_.get();
}

void AppSettingsCoordinator::prewarmSettingsWindowIfNeeded() {
    if (!appModel_ || prewarmed_) {
        return;
    }
    prewarmed_ = true;
    QWidget* window = ensureWindow(*appModel_);
    // A window already on screen keeps its size: adjustSize() could change it under the user.
    if (!window->isVisible()) {
        window->ensurePolished();
        window->adjustSize();
    }
}

void AppSettingsCoordinator::showSettings(SettingsTab tab, bool activateApp) {
    if (!appModel_) {
        return;
    }
    selectedTab_ = tab;
    QWidget* window = ensureWindow(*appModel_);
    window->show();
    window->raise();
    // X11 has no separate application activation: focusing the window is it.
    (void)activateApp;
    // Activation has no effect on a hidden window, so show() has to come first.
    window->activateWindow();
}

void AppSettingsCoordinator::releaseWindow() {
    window_.reset();
    // Cleared with the window so that a later prewarm can build a new one; the model and the
    // selected tab are kept.
    prewarmed_ = false;
}

}  // namespace kavra
