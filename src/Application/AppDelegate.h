#pragma once

#include "Platform/TimerSource.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;
class QWindow;

namespace kavra {

class AppModel;

// The application's launch, reopen and quit steps: it watches for a normal
// window becoming active or visible (to refresh a main list that went stale
// while hidden), brings the application to the front after launch, runs the
// 30 s idle check, and releases the global hot key at quit. It holds the
// model weakly, from the main window's first showing on. Main thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds idleCheckInterval{30000};
    static constexpr std::chrono::milliseconds frontAttemptInterval{100};

    struct Options {
        // None: TimerSource::system().
        std::shared_ptr<TimerSource> timerSource;
        // The idle check the timer runs on the model (the lock's check).
        std::function<void(AppModel&)> idleCheck;
        // Whether this is an automated run ("--uitest-mode" among the arguments).
        bool isUITest = false;
    };

    explicit AppDelegate(Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    AppModel* appModel() const;
    void setAppModel(AppModel* model);

    void applicationWillFinishLaunching();
    // Watches windows, brings the application to the front (20 attempts,
    // 0.1 s apart), starts the idle check.
    void applicationDidFinishLaunching();
    // Brings the main window back when no normal window is visible (making
    // it with `makeMainWindow` when there is none), refreshes a stale list.
    // Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // A launch's reopen (`kavra`, the applications menu): the main window
    // comes up whatever else is shown (a note, a dialog), which on the
    // desktop is the launcher's only way back to it.
    void reopenFromLaunch();
    // Closes the fallback window and releases the global hot key.
    void applicationWillTerminate();

    // Repeats the idle check every 30 s from now on, the first 30 s from now.
    void startIdleCheckTimer();
    // A window became active or visible: a normal, visible one refreshes a
    // stale main list.
    void handleMainWindowVisibility(QWindow* window);
    // Up to `maxAttempts` attempts, 0.1 s apart, to have a window active;
    // they end once a window of ours has had the focus, or when no normal
    // window is visible any more.
    void ensureAppIsFrontmost(int maxAttempts);

    // Automated runs: keep a main window on screen, building the fallback
    // window when no normal window exists.
    void ensureUITestMainWindowVisible(int maxAttempts);
    QWidget* uiTestFallbackWindow() const;

    // Who builds a main window when the reopen finds none.
    std::function<void()> makeMainWindow;
    // The model of an automated run, for the fallback window.
    std::function<AppModel*()> uiTestModel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleIdleCheck();
    void installMainWindowVisibilityObserversIfNeeded();
    void ensureUITestFallbackWindowIfNeeded();
    bool isInFront() const;
    void attemptToBringToFront(int maxAttempts);

    QPointer<AppModel> appModel_;
    std::shared_ptr<TimerSource> timerSource_;
    std::function<void(AppModel&)> idleCheck_;
    bool isUITest_ = false;
    TimerHandle idleCheckTimer_;
    bool observersInstalled_ = false;
    bool focusWatched_ = false;
    // A window of ours has had the focus since the front-bringing began.
    bool frontReached_ = false;
    QPointer<QWidget> uiTestFallbackWindow_;
};

}  // namespace kavra
