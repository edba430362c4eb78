#pragma once

#include <QMainWindow>
#include <QPointer>

namespace kavra {

class AppModel;

// The main window: the history, search and every full-window screen. The
// model outlives it. Until the root view lands it shows the title only.
// Main thread.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    AppModel* model() const;

private:
    QPointer<AppModel> model_;
};

}  // namespace kavra
