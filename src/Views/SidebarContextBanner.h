#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace kavra {

// The strip over the sidebar's list while it shows the history around one
// clip: a symbol, "Showing history around a clip" and a Back button that
// runs `onClose`. No state of its own; its creator removes it when the list
// leaves that history. Main thread.
class SidebarContextBanner final : public QFrame {
    Q_OBJECT

public:
    explicit SidebarContextBanner(std::function<void()> onClose, QWidget* parent = nullptr);

    QPushButton* backButton() const { return back_; }

protected:
    bool event(QEvent* event) override;

private:
    void restyle();

    std::function<void()> onClose_;
    QLabel* symbol_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* back_ = nullptr;
};

}  // namespace kavra
