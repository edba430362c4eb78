#pragma once

#include "Views/ContentView.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

namespace kavra {

class AccessibilityPermission;
class AppModel;
class OnboardingViewModel;
class SystemAppearance;

struct MainWindowOptions {
    // None: SystemAppearance::desktop().
    std::shared_ptr<SystemAppearance> appearance;
    ContentScreenActions actions;
    // The walkthrough's trust check. None: never trusted.
    std::shared_ptr<AccessibilityPermission> accessibility = nullptr;
    // Where the preview of a file clip reveals and opens. None: nowhere.
    std::shared_ptr<Workspace> workspace = nullptr;
};

// The main window: the history, search and every full-window screen, all in
// its ContentView, which it makes anew (fresh view state) whenever the display
// language changes. At least 960 by 720. The model outlives it. Main thread.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);
    MainWindow(AppModel& model, MainWindowOptions options, QWidget* parent = nullptr);

    AppModel* model() const;
    ContentView* contentView() const { return contentView_; }
    const std::shared_ptr<SystemAppearance>& appearance() const { return options_.appearance; }
    // The walkthrough's view model while the walkthrough shows (it survives
    // the content's rebuilds), else null.
    OnboardingViewModel* onboardingViewModel() const;

    // Where the window stood ("x y width height"), kept in the preferences as
    // it moves and is resized, and taken again by the next window.
    static inline const QString frameDefaultsKey = QStringLiteral("NSWindow Frame KavraMainWindow");

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildContent();
    void restoreFrame();
    void saveFrame();

    QPointer<AppModel> model_;
    MainWindowOptions options_;
    QPointer<ContentView> contentView_;
    QPointer<OnboardingViewModel> onboardingViewModel_;
    QTimer* frameSave_ = nullptr;
};

}  // namespace kavra
