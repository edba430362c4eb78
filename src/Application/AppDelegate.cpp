#include "Application/AppDelegate.h"

#include "Application/AppSettingsCoordinator.h"
#include "Application/AppWindows.h"
#include "Application/ShellWindowActions.h"
#include "Models/LanguageManager.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/UITestConfig.h"
#include "Views/MainWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace kavra {

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent),
      timerSource_(options.timerSource ? std::move(options.timerSource) : TimerSource::system()),
      idleCheck_(std::move(options.idleCheck)),
      isUITest_(options.isUITest) {}

AppDelegate::~AppDelegate() {
    // The fallback window has no parent to delete it, so it is deleted here. If it has already
    // gone, the guarded pointer is null and the delete does nothing.
    idleCheckTimer_.cancel();
    delete uiTestFallbackWindow_.data();
}

QWidget* AppDelegate::uiTestFallbackWindow() const { return uiTestFallbackWindow_.data(); }

AppModel* AppDelegate::appModel() const { return appModel_.data(); }

void AppDelegate::setAppModel(AppModel* model) { appModel_ = model; }

void AppDelegate::applicationWillFinishLaunching() {
    uiTestStartupLog(QStringLiteral("applicationWillFinishLaunching start"));
    if (isUITest_) ActivationPolicy::shared().set(ActivationPolicy::Policy::regular);
    uiTestStartupLog(QStringLiteral("applicationWillFinishLaunching end"));
}

void AppDelegate::applicationDidFinishLaunching() {
    uiTestStartupLog(QStringLiteral("applicationDidFinishLaunching start"));
    installMainWindowVisibilityObserversIfNeeded();
    if (isUITest_)
        ensureUITestMainWindowVisible(50);
    else
        ensureAppIsFrontmost(20);
    startIdleCheckTimer();
    uiTestStartupLog(QStringLiteral("applicationDidFinishLaunching end"));
}

void AppDelegate::startIdleCheckTimer() {
    idleCheckTimer_.cancel();
    scheduleIdleCheck();
}

void AppDelegate::scheduleIdleCheck() {
    // Each shot arms the next before it runs the check, so the check's own duration is not added
    // to the interval. The chain also goes on while there is no model, and a model set later is
    // picked up at the next shot.
    idleCheckTimer_ = timerSource_->singleShot(idleCheckInterval, this, [this] {
        scheduleIdleCheck();
        if (appModel_ && idleCheck_) idleCheck_(*appModel_);
    });
}

void AppDelegate::installMainWindowVisibilityObserversIfNeeded() {
    // A second connection would run the handler twice for one focus change.
    if (observersInstalled_) return;
    observersInstalled_ = true;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* window) { handleMainWindowVisibility(window); });
    // Windows becoming visible: each top-level window as it is shown.
    QCoreApplication::instance()->installEventFilter(this);
}

void AppDelegate::handleMainWindowVisibility(QWindow* window) {
    // The focus signal passes null when no window of the application has the focus, so the level
    // test has to reject null before isVisible() is reached.
    if (!AppWindows::isNormalLevel(window) || !window->isVisible()) return;
    if (appModel_) appModel_->mainWindowBecameVisible();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    // An expose event also arrives when a window stops being exposed, hence the isExposed() test.
    // The filter sits on the application and sees events of all kinds of objects; isWindowType()
    // is what makes the cast valid.
    if (event->type() == QEvent::Expose && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        if (window->isExposed()) handleMainWindowVisibility(window);
    }
    return QObject::eventFilter(watched, event);
}

bool AppDelegate::isInFront() const {
    if (QApplication::activeWindow()) return true;
    return false;
}

void AppDelegate::ensureAppIsFrontmost(int maxAttempts) {
    // Watched from the first attempt on: a window of ours that got the
    // focus since ends the attempts even when the user has since gone to
    // another client's window.
    if (!focusWatched_ && qGuiApp) {
        focusWatched_ = true;
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window) frontReached_ = true;
        });
    }
    // Cleared on each call, so focus gained during an earlier round does not end this one. Rounds
    // that overlap share the flag, and one focus gain stops them all.
    frontReached_ = false;
    attemptToBringToFront(maxAttempts);
}

void AppDelegate::attemptToBringToFront(int maxAttempts) {
    // The count falls by one per shot: starting from 20, the attempts come 0.1 s to 2 s after the
    // call, and the call with 0 ends the chain.
    if (maxAttempts < 1) return;
    QPointer<AppDelegate> self(this);
    timerSource_->singleShot(frontAttemptInterval, this, [self, maxAttempts] {
        if (!self) return;
        // Once in front, or once the windows to bring there are gone, a later
        // attempt would take the focus back from the window the user went to,
        // or hide the taskbar entry of a window opened from the tray since.
        if (self->frontReached_ || !AppWindows::hasVisibleWindow()) return;
        // Read anew at each attempt, so a model set, or a preference changed, between two attempts
        // takes effect at the next.
        const bool accessory = self->appModel_ && self->appModel_->hideDockIcon();
        ActivationPolicy::shared().set(accessory ? ActivationPolicy::Policy::accessory
                                                 : ActivationPolicy::Policy::regular);
        for (QWidget* window : AppWindows::normalWindows())
            if (window->isVisible()) AppWindows::bringToFront(window);
        if (self->isInFront()) return;
        self->attemptToBringToFront(maxAttempts - 1);
    });
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows) {
        bool hasMainWindow = false;
        // Hidden main windows count too: one that exists is shown again instead of a second being
        // made.
        for (QWidget* window : AppWindows::normalWindows()) {
            if (!qobject_cast<MainWindow*>(window)) continue;
            hasMainWindow = true;
            AppWindows::bringToFront(window);
        }
        if (!hasMainWindow && makeMainWindow) makeMainWindow();
        // A window that was just mapped again is activated only once the
        // window manager manages it: keep asking, as at launch.
        ensureAppIsFrontmost(20);
    } else {
        for (QWidget* window : AppWindows::normalWindows())
            if (window->isVisible()) AppWindows::bringToFront(window);
    }
    // Comes after makeMainWindow, so a model set while the window was being made is told as well.
    if (appModel_) appModel_->mainWindowBecameVisible();
    return true;
}

void AppDelegate::reopenFromLaunch() {
    bool mainWindowVisible = false;
    for (QWidget* window : AppWindows::normalWindows())
        mainWindowVisible = mainWindowVisible || (qobject_cast<MainWindow*>(window) && window->isVisible());
    // Passes on whether a main window is visible, not whether some window is: with just a note
    // open this is false, and the main window is brought back.
    applicationShouldHandleReopen(mainWindowVisible);
}

void AppDelegate::applicationWillTerminate() {
    if (uiTestFallbackWindow_) {
        uiTestFallbackWindow_->hide();
        // Deleted at once, since deleteLater() would depend on the event loop still running. This
        // also clears the pointer, so the destructor finds null.
        delete uiTestFallbackWindow_.data();
    }
    SidebarHotkeyManager::shared().shutdown();
}

void AppDelegate::ensureUITestMainWindowVisible(int maxAttempts) {
    if (!isUITest_ || maxAttempts < 1) return;
    QPointer<AppDelegate> self(this);
    timerSource_->singleShot(frontAttemptInterval, this, [self, maxAttempts] {
        if (!self) return;
        ActivationPolicy::shared().set(ActivationPolicy::Policy::regular);
        // The fallback is left out of the list; otherwise it would pass for a real window and
        // never be retired.
        QList<QWidget*> windows;
        for (QWidget* window : AppWindows::normalWindows())
            if (window->isVisible() && window != self->uiTestFallbackWindow_) windows << window;
        if (windows.isEmpty()) {
            self->ensureUITestFallbackWindowIfNeeded();
        } else if (self->uiTestFallbackWindow_) {
            self->uiTestFallbackWindow_->hide();
            self->uiTestFallbackWindow_->deleteLater();
            // deleteLater() leaves the object alive for now, so the pointer is cleared by hand to
            // keep later code from raising a window about to be deleted.
            self->uiTestFallbackWindow_.clear();
        }
        for (QWidget* window : AppWindows::normalWindows())
            if (window->isVisible()) AppWindows::bringToFront(window);
        if (self->isInFront()) return;
        self->ensureUITestMainWindowVisible(maxAttempts - 1);
    });
}

void AppDelegate::ensureUITestFallbackWindowIfNeeded() {
    if (!isUITest_) return;
    if (uiTestFallbackWindow_) {
        AppWindows::bringToFront(uiTestFallbackWindow_);
        return;
    }
    AppModel* model = appModel_ ? appModel_.data() : (uiTestModel ? uiTestModel() : nullptr);
    if (!model) return;
    // Adopting the model here also lets the idle check and the visibility refresh work on it.
    appModel_ = model;
    AppSettingsCoordinator::shared().setAppModel(model);
    auto* window = new MainWindow(
        *model, MainWindowOptions{.appearance = nullptr, .actions = ShellWindowActions::forMainWindow()});
    window->setObjectName(QStringLiteral("UITestFallbackMainWindow"));
    window->setWindowTitle(localized(QStringLiteral("Kavra Clipboard Manager")));
    window->resize(960, 720);
    uiTestFallbackWindow_ = window;
    AppWindows::bringToFront(window);
}

}  // namespace kavra
