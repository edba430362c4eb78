#pragma once

#include "Models/SettingsTab.h"
#include "Platform/NotificationCenter.h"
#include "Views/SettingsRootView.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QWidget;

namespace kavra {

class AppModel;
class SettingsViewModel;

// What the settings window's page is built with.
struct SettingsWindowEnvironment {
    // None: SystemAppearance::desktop() at the first build.
    std::shared_ptr<SystemAppearance> appearance;
    GeneralSettingsOptions general;
    // The Data section's file dialogs; none: the desktop's.
    std::shared_ptr<FilePicking> filePicker;
    // An automated interface run's: showing and closing the window leave the
    // activation policy alone, and the page answers the test driver's prompts.
    bool automatedRun = false;
    // The work area the window opens on; none: that of the screen under the
    // pointer.
    std::function<QRect()> workArea;
    // This application's: its version and build number, the update feed,
    // the desktop's URL opener and tray.
    static SettingsWindowEnvironment live();
};

// The owner of the settings window. The window is built hidden shortly after
// launch and reused while hidden or minimized; closing it drops window and
// page, and the next showing builds both anew, 800 by 600 (less where the
// work area is smaller: the page then scrolls), centred on the work area of
// the screen under the pointer. While the taskbar icon is hidden, an open settings
// window gives the application a taskbar entry. The selected tab outlives the
// windows. Holds the model weakly. Main thread.
class AppSettingsCoordinator final : public QObject {
    Q_OBJECT

public:
    // The application's one coordinator: made by the entry's first call over
    // `environment`; later calls return it unchanged.
    static AppSettingsCoordinator& makeShared(SettingsWindowEnvironment environment);
    // The one makeShared made (made now over the live environment when none was).
    static AppSettingsCoordinator& shared();
    // Tests make their own over fakes.
    explicit AppSettingsCoordinator(SettingsWindowEnvironment environment, QObject* parent = nullptr);
    ~AppSettingsCoordinator() override;

    SettingsViewModel& viewModel() const { return *viewModel_; }
    SettingsTab selectedTab() const;

    AppModel* appModel() const;
    // Set when the main view is first shown; until then nothing is built.
    void setAppModel(AppModel* model);

    // Builds and lays out the window without showing it. Does nothing
    // without a model, or when a window exists (it never hides one on screen).
    void prewarmSettingsWindowIfNeeded();
    // Opens the window on `tab`, or brings it forward; `tab` only moves the
    // tab list's highlight, and a window built now shows a new page at its
    // top, on General. Activates the application first when asked and
    // another one is active. Does nothing without a model.
    void showSettings(SettingsTab tab, bool activateApp);

    // The window while one exists, else null.
    QWidget* window() const { return window_.data(); }
    // The page the window shows now, else null.
    SettingsRootView* page() const;
    // Drops the window at once (at quit, before the application object goes).
    void releaseWindow();

    // The window's close: the page and window are deleted later, and the
    // policy is checked once the window has left the screen.
    void windowWillClose(QWidget* window);

private:
    QWidget* ensureWindow(AppModel& model);
    QRect workArea() const;
    void retitle();

    SettingsWindowEnvironment environment_;
    SettingsViewModel* viewModel_;
    QPointer<AppModel> appModel_;
    QPointer<QWidget> window_;
    NotificationCenter::Token languageObserver_{};
};

}  // namespace kavra
