#include "Views/MainWindow.h"

#include "Application/AppSettingsCoordinator.h"
#include "Application/LanguageManager.h"
#include "Models/OnboardingState.h"
#include "Platform/Linux/X11AccessibilityPermission.h"
#include "Platform/SystemAppearance.h"
#include "ViewModels/AppModel.h"

#include <QAction>

namespace kavra {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : MainWindow(model, MainWindowOptions{}, parent) {}

MainWindow::MainWindow(AppModel& model, MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), model_(&model), options_(std::move(options)) {
    setObjectName(QStringLiteral("MainWindow"));
    setMinimumSize(960, 720);
    if (!options_.appearance) options_.appearance = SystemAppearance::makeDefault();
    if (!options_.accessibility) options_.accessibility = std::make_shared<X11AccessibilityPermission>();
    // One view model per showing of the walkthrough, kept across rebuilds.
    options_.actions.onboardingViewModel = [this] {
        if (!onboardingViewModel_ && model_ && model_->showOnboarding())
            onboardingViewModel_ = new OnboardingViewModel(options_.accessibility, this);
        return onboardingViewModel_.data();
    };
    connect(&model, &AppModel::showOnboardingChanged, this, [this] {
        if (!model_ || model_->showOnboarding() || !onboardingViewModel_) return;
        onboardingViewModel_->deleteLater();
        onboardingViewModel_ = nullptr;
    });
    rebuildContent();
    // The settings' menu entry: Ctrl+, opens them on the tab last selected.
    auto* settings = new QAction(this);
    settings->setObjectName(QStringLiteral("OpenSettingsAction"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setShortcutContext(Qt::WindowShortcut);
    connect(settings, &QAction::triggered, this, [] {
        AppSettingsCoordinator& coordinator = AppSettingsCoordinator::shared();
        coordinator.showSettings(coordinator.selectedTab(), false);
    });
    addAction(settings);
    connect(&LanguageManager::shared(), &LanguageManager::refreshTokenChanged, this, &MainWindow::rebuildContent);
}

AppModel* MainWindow::model() const { return model_.data(); }

OnboardingViewModel* MainWindow::onboardingViewModel() const { return onboardingViewModel_.data(); }

void MainWindow::rebuildContent() {
    if (!model_) return;
    setWindowTitle(localized(QStringLiteral("Kavra Clipboard Manager")));
    // A new view is a new identity: preview, delete actions and selection start afresh.
    // Hidden at once, so that its key monitor and its sheets go with it, and
    // deleted later: the language change may come from one of its own buttons.
    if (QWidget* old = takeCentralWidget()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto* view = new ContentView(*model_, model_->mainResults(), options_.appearance, options_.actions, this);
    setCentralWidget(view);
    contentView_ = view;
}

}  // namespace kavra
