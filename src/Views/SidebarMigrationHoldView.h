#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kavra {

// What the sidebar shows while a storage migration runs in its own window:
// a note and "Bring Popup to Front", which runs `bringToFront`. No state;
// the sidebar stays open. Main thread.
class SidebarMigrationHoldView final : public QWidget {
    Q_OBJECT

public:
    explicit SidebarMigrationHoldView(std::function<void()> bringToFront, QWidget* parent = nullptr);

    QPushButton* bringToFrontButton() const { return button_; }

protected:
    bool event(QEvent* event) override;

private:
    void restyle();

    std::function<void()> bringToFront_;
    QLabel* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* button_ = nullptr;
};

}  // namespace kavra
