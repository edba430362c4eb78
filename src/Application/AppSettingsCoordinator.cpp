/*
 * Makes the settings window, shows it and lets it go. Both showSettings and
 * prewarmSettingsWindowIfNeeded get the window from ensureWindow, which puts a SettingsWindowRoot
 * in a scroll area inside a SettingsWindow, and neither does anything before setAppModel has given
 * a model. A close runs from closeEvent to windowWillClose, which forgets the window so that the
 * next request builds another. The view model belongs to the coordinator, not to the window, and
 * so carries the selected tab from one window to the next.
 */
#include "Application/AppSettingsCoordinator.h"

#include "Application/AppWindows.h"
#include "Models/LanguageManager.h"
#include "Platform/SystemAppearance.h"
#include "Services/System/UpdateController.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/SettingsViewModel.h"
#include "Views/Components/ScrollingContent.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace kavra {

namespace {

// The window's content: the page, made anew (after the old one has finished
// the signal that changed the language) at each language change.
class SettingsWindowRoot final : public QWidget {
public:
    SettingsWindowRoot(AppModel& model, SettingsViewModel& viewModel, SettingsPageOptions options, QWidget* parent)
        : QWidget(parent), model_(&model), viewModel_(&viewModel), options_(std::move(options)) {
        setObjectName(QStringLiteral("SettingsWindowRoot"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The root is held at its layout's size hint, so it follows the size of whichever page
        // rebuild() puts in.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        rebuild();
        connect(&LanguageManager::shared(), &LanguageManager::refreshTokenChanged, this, [this] {
            // With `this` as context, a rebuild still queued when the root is destroyed is
            // dropped.
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
    }

    SettingsRootView* page() const { return page_; }

private:
    void rebuild() {
        // Once either model is gone, the old page stays rather than being replaced.
        if (!model_ || !viewModel_) return;
        if (page_) {
            // deleteLater() leaves the old page alive until the event loop runs again, so it is
            // hidden and taken out of the layout first; otherwise both pages would count towards
            // the root's fixed size.
            page_->hide();
            layout()->removeWidget(page_);
            page_->deleteLater();
        }
        page_ = new SettingsRootView(*model_, *viewModel_, options_, this);
        // The name changes with the language's refresh token: token 3 gives "settings-window-3".
        page_->setObjectName(QStringLiteral("settings-window-%1").arg(LanguageManager::shared().refreshToken()));
        layout()->addWidget(page_);
    }

    QPointer<AppModel> model_;
    QPointer<SettingsViewModel> viewModel_;
    SettingsPageOptions options_;
    QPointer<SettingsRootView> page_;
};

class SettingsWindow final : public QWidget {
public:
    explicit SettingsWindow(AppSettingsCoordinator& coordinator) : coordinator_(&coordinator) {
        setObjectName(QStringLiteral("SettingsWindow"));
        // Closing only hides the window here; windowWillClose schedules its deletion.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The base handler runs first because the event's accepted state is read next: an ignored
        // close leaves the window in use.
        QWidget::closeEvent(event);
        if (event->isAccepted() && coordinator_) coordinator_->windowWillClose(this);
    }

private:
    QPointer<AppSettingsCoordinator> coordinator_;
};

// The pointer may be on no screen, hence the primary one as fallback; that is null when there are
// no screens, which workArea() checks for.
QScreen* screenUnderPointer() {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

SettingsWindowEnvironment SettingsWindowEnvironment::live() {
    SettingsWindowEnvironment environment;
    environment.general.shortVersion = QCoreApplication::applicationVersion();
    // The build number is read from a property of the application object, so it must be set before
    // this call; without it the text is empty.
    if (QCoreApplication* app = QCoreApplication::instance())
        environment.general.buildNumber = app->property("kavraBuildNumber").toString();
    environment.general.releaseNotesUrl = UpdateController::configuredFeedUrl();
    environment.general.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Asked anew at each call, since a tray can come or go while the application runs.
    environment.general.isSystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return environment;
}

namespace {
// Returns a reference to the pointer itself, so that makeShared can fill the slot that shared()
// reads.
AppSettingsCoordinator*& sharedCoordinator() {
    static AppSettingsCoordinator* coordinator = nullptr;  // lives for the process once made
    return coordinator;
}
}  // namespace

AppSettingsCoordinator& AppSettingsCoordinator::makeShared(SettingsWindowEnvironment environment) {
    AppSettingsCoordinator*& coordinator = sharedCoordinator();
    if (!coordinator) coordinator = new AppSettingsCoordinator(std::move(environment));
    return *coordinator;
}

// A call made before makeShared settles on the live environment for good, because a later
// makeShared finds the slot filled and ignores its argument.
AppSettingsCoordinator& AppSettingsCoordinator::shared() {
    AppSettingsCoordinator*& coordinator = sharedCoordinator();
    return coordinator ? *coordinator : makeShared(SettingsWindowEnvironment::live());
}

AppSettingsCoordinator::AppSettingsCoordinator(SettingsWindowEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), viewModel_(new SettingsViewModel(this)) {
    // The observer captures `this`, so the token is kept for the destructor to remove.
    languageObserver_ = NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [this] { retitle(); });
}

AppSettingsCoordinator::~AppSettingsCoordinator() {
    // Removed first, so no language change can call retitle() on a coordinator being destroyed.
    // The window then goes while the view model its page uses still exists: that is a child
    // object, deleted later by ~QObject.
    NotificationCenter::shared().removeObserver(languageObserver_);
    releaseWindow();
}

SettingsTab AppSettingsCoordinator::selectedTab() const { return viewModel_->selectedTab(); }

AppModel* AppSettingsCoordinator::appModel() const { return appModel_.data(); }

void AppSettingsCoordinator::setAppModel(AppModel* model) { appModel_ = model; }

SettingsRootView* AppSettingsCoordinator::page() const {
    if (!window_) return nullptr;
    // Found by the object name set in the root's constructor, so the two strings must stay equal.
    // The search is recursive and passes through the scroll area.
    auto* root = window_->findChild<SettingsWindowRoot*>(QStringLiteral("SettingsWindowRoot"));
    return root ? root->page() : nullptr;
}

void AppSettingsCoordinator::retitle() {
    if (window_) window_->setWindowTitle(localized(QStringLiteral("Settings")));
}

QWidget* AppSettingsCoordinator::ensureWindow(AppModel& model) {
    if (window_) return window_;
    // Stored in the environment, so later windows share the same appearance object.
    if (!environment_.appearance) environment_.appearance = SystemAppearance::desktop();
    // It has no parent, so only windowWillClose or releaseWindow deletes it.
    auto* window = new SettingsWindow(*this);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page keeps its size; on a work area smaller than it (a small
    // screen, a large scale) the window takes what fits and the page scrolls.
    QScrollArea* scroll = newScrollingContent(QStringLiteral("SettingsContentScroll"), window);
    auto* root = new SettingsWindowRoot(model, *viewModel_,
                                        SettingsPageOptions{.appearance = environment_.appearance,
                                                            .general = environment_.general,
                                                            .filePicker = environment_.filePicker,
                                                            .automatedRun = environment_.automatedRun},
                                        scroll);
    scroll->setWidget(root);
    layout->addWidget(scroll);
    window->setWindowTitle(localized(QStringLiteral("Settings")));
    const QRect area = workArea();
    // The root's constructor has already built the page, so its size hint is final here. The
    // resize must come before markFixedSizeDialog, which freezes whatever size the window has.
    window->resize(
        sizeWithinWorkArea(root->sizeHint(), area, scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    AppWindows::markFixedSizeDialog(window);
    // An 800 by 600 window on a 1920 by 1040 area at the origin, whose centre is (959, 519), goes
    // to (559, 219). With an empty area the position is left to the window system.
    if (!area.isEmpty()) window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    window_ = window;
    return window;
}

QRect AppSettingsCoordinator::workArea() const {
    if (environment_.workArea) return environment_.workArea();
    QScreen* screen = screenUnderPointer();
    return screen ? screen->availableGeometry() : QRect();
}

void AppSettingsCoordinator::prewarmSettingsWindowIfNeeded() {
    if (!appModel_ || window_) return;
    QWidget* window = ensureWindow(*appModel_);
    // Styling and layout are done now, so the first showing does not have to wait for them.
    window->ensurePolished();
    if (QLayout* layout = window->layout()) layout->activate();
    // The native window exists before the first showing, which then only maps it.
    window->winId();
}

void AppSettingsCoordinator::showSettings(SettingsTab tab, bool activateApp) {
    if (!appModel_) return;
    AppModel& model = *appModel_;
    // Set before ensureWindow, so the view model handed to a new page already holds this tab.
    viewModel_->setSelectedTab(tab);
    QWidget* window = ensureWindow(model);
    retitle();
    const bool activate = activateApp && QGuiApplication::applicationState() != Qt::ApplicationActive;
    // Must come before bringToFront: the policy's event filter marks a window as it is shown, by
    // the policy in force at that moment.
    if (model.preferences().hideDockIcon() && !environment_.automatedRun)
        ActivationPolicy::shared().set(ActivationPolicy::Policy::regular);
    // Clears only the minimized bit. Left to bringToFront, showNormal() would also drop a
    // maximized state.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // On X11 activating the application is activating its window.
    (void)activate;
    AppWindows::bringToFront(window);
    // Raises the window again on the next turn of the event loop; the first call has already used
    // up any activation token. The call is dropped if the window is destroyed before then.
    QTimer::singleShot(0, window, [window] { AppWindows::bringToFront(window); });
}

void AppSettingsCoordinator::windowWillClose(QWidget* window) {
    // A window that is no longer the current one, such as one closed twice, is ignored.
    if (!window || window != window_) return;
    // Cleared before the deferred deletion, so a showSettings call in between builds a new window
    // instead of reviving this one.
    window_ = nullptr;
    // The call comes from the window's own closeEvent, so it cannot be deleted on the spot.
    window->deleteLater();
    if (!appModel_ || !appModel_->hideDockIcon() || environment_.automatedRun) return;
    // Once the window has left the screen: no other normal window, no taskbar entry.
    QTimer::singleShot(0, this, [] {
        // Checked only now, so a window opened in the meantime, Settings included, keeps the
        // taskbar entry.
        if (!AppWindows::hasUserWindow()) ActivationPolicy::shared().set(ActivationPolicy::Policy::accessory);
    });
}

// Deleting null is harmless, and the QPointer clears itself. A plain delete does not reach the
// closeEvent override, so the activation policy stays as it is.
void AppSettingsCoordinator::releaseWindow() { delete window_.data(); }

}  // namespace kavra
