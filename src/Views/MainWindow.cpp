#include "Views/MainWindow.h"

#include "Application/AppSettingsCoordinator.h"
#include "Application/LanguageManager.h"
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

void MainWindow::rebuildContent() {
    if (!model_) return;
    setWindowTitle(localized(QStringLiteral("Kavra Clipboard Manager")));
    // A new view is a new identity: preview, delete actions and selection start afresh.
    // Gone at once (not later), so that its key monitor and its sheets go with it.
    delete takeCentralWidget();
    auto* view = new ContentView(*model_, model_->mainResults(), options_.appearance, options_.actions, this);
    setCentralWidget(view);
    contentView_ = view;
}

}  // namespace kavra
