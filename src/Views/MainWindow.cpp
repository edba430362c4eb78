#include "Views/MainWindow.h"

#include "Application/LanguageManager.h"
#include "ViewModels/AppModel.h"

#include <QLabel>

namespace kavra {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(&model) {
    setObjectName(QStringLiteral("MainWindow"));
    setMinimumSize(960, 720);
    setWindowTitle(localized(QStringLiteral("Kavra Clipboard Manager")));
    auto* placeholder = new QLabel(windowTitle(), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}

AppModel* MainWindow::model() const { return model_.data(); }

}  // namespace kavra
