#pragma once

#include "Platform/DesktopServices.h"
#include "Services/System/UpdateController.h"
#include "ViewModels/CaptureQuitPacing.h"
#include "ViewModels/UITestConfig.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QMessageBox;

namespace kavra {

class AppDelegate;
class AppModel;
class MainWindow;
class QuitShortcut;

// The process entry: it makes what exists before any window (the language
// manager, the desktop's services, the launch configuration, the update
// controller), owns the one application model, shows the main window and,
// at every showing of it, hands the model to the long-lived services. Main
// thread.
class KavraClipboardManagerApp : public QObject {
    Q_OBJECT
public:
    // `config` is the launch configuration; in an automated run its scratch
    // folder already passed prepareUITestScratchFolder.
    KavraClipboardManagerApp(UITestConfig config, ProcessInfo processInfo, AppDelegate& delegate,
                             QObject* parent = nullptr);
    ~KavraClipboardManagerApp() override;

    // The model, made on first use (ordinary launch) or in the constructor
    // (automated run).
    AppModel& model();
    // At the quit: the desktop's keyboard is let go, the model's long store
    // work ends early and the copies it has read are written while they
    // progress (no model is made here).
    void prepareForQuit(const CaptureQuitPacing& pacing);
    // Shows the main window, making it on first use.
    void showMainWindow();
    // A launch for the sidebar alone (a desktop shortcut's command): the
    // model and what the main window's first showing sets up, without that
    // window. False, with nothing done, where the main window must show (an
    // automated run, the first-run screens).
    bool startWithoutMainWindow();
    MainWindow* mainWindow() const;
    UpdateController& updateController() { return *updater_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void firstAppearance();
    // Runs `work` `delay` from now, or later while a hot key's keys are held.
    void warmUpAfter(std::chrono::milliseconds delay, std::function<void()> work);
    static constexpr std::chrono::milliseconds hotKeyWaitStep{50};
    void bindUpdaterAvailabilityIfNeeded();
    void applyActivationPolicy();
    void showUpdateResult(const UpdateCheckResult& result, UpdateCheckOrigin origin);

    UITestConfig uiTestConfig_;
    ProcessInfo processInfo_;
    AppDelegate& delegate_;
    DesktopServices desktop_;
    std::unique_ptr<UpdateController> updater_;
    std::unique_ptr<QuitShortcut> quitShortcut_;
    std::unique_ptr<AppModel> model_;
    QPointer<MainWindow> mainWindow_;
    QPointer<QMessageBox> updateResultBox_;
    bool updaterAvailabilityBound_ = false;
    bool policyObserved_ = false;
    bool previewWarmUpScheduled_ = false;
};

}  // namespace kavra
