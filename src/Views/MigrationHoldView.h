#pragma once

#include <QWidget>

class QLabel;

namespace kavra {

// What the main window shows in place of its history while a storage
// migration runs: a symbol and a note pointing to the migration window. No
// action and no state; built anew with the window's content at each change of
// language. Main thread.
class MigrationHoldView final : public QWidget {
    Q_OBJECT

public:
    explicit MigrationHoldView(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QLabel* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
};

}  // namespace kavra
