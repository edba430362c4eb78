#include "Views/MainWindow.h"

#include "Application/LanguageManager.h"
#include "Platform/SystemAppearance.h"
#include "ViewModels/AppModel.h"

namespace kavra {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : MainWindow(model, MainWindowOptions{}, parent) {}

MainWindow::MainWindow(AppModel& model, MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), model_(&model), options_(std::move(options)) {
    setObjectName(QStringLiteral("MainWindow"));
    setMinimumSize(960, 720);
    if (!options_.appearance) options_.appearance = SystemAppearance::makeDefault();
    rebuildContent();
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
