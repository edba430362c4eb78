#pragma once

#include "Models/SettingsTab.h"

#include <QPointer>

#include <memory>

class QWidget;

namespace kavra {

class AppModel;

// The process-wide owner of the settings window: built once, hidden and
// reused. Until the settings page exists the window is an empty one titled
// "Settings". Holds the model weakly. Main thread.
class AppSettingsCoordinator {
public:
    static AppSettingsCoordinator& shared();

    AppModel* appModel() const;
    void setAppModel(AppModel* model);

    SettingsTab selectedTab() const { return selectedTab_; }

    // The settings window, built on first use; the same one afterwards.
    QWidget* ensureWindow(AppModel& model);
    // Builds and lays out the window without showing it, once per process,
    // so a later opening is quick. Never hides a window that is on screen.
    // Does nothing without a model.
    void prewarmSettingsWindowIfNeeded();
    // Shows the window on `tab`, raised and focused; activates the
    // application first only when asked. Does nothing without a model.
    void showSettings(SettingsTab tab, bool activateApp);

    // The window if it was built, else null. For tests and the shell.
    QWidget* window() const { return window_.get(); }
    // Drops the window (at quit, before the application object goes).
    void releaseWindow();

private:
    QPointer<AppModel> appModel_;
    SettingsTab selectedTab_ = SettingsTab::general;
    std::unique_ptr<QWidget> window_;
    bool prewarmed_ = false;
};

}  // namespace kavra
