#pragma once

#include <QFrame>
#include <QPointF>

#include <functional>
#include <optional>

class QLabel;

namespace kavra {

// The "Drag" capsule of the sidebar's footer, by which the panel is dragged
// sideways. A press that moves at least 1 pixel starts a drag: `begin` at the
// first movement, `update` with the horizontal translation at every movement,
// `end` with the last one at the release. Positions are global: the handle
// moves with the panel, so local ones would feed the movement back. While it
// drags the capsule is drawn in the accent colours. Main thread.
class SidebarDragHandle final : public QFrame {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> begin;
        std::function<void(double translationX)> update;
        std::function<void(double translationX)> end;
    };

    explicit SidebarDragHandle(Callbacks callbacks, QWidget* parent = nullptr);

    bool isDragging() const { return dragging_; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setDragging(bool dragging);
    void restyle();

    Callbacks callbacks_;
    // The pointer's global position at the press, while the button is down.
    std::optional<QPointF> pressPosition_;
    bool dragging_ = false;
    QLabel* symbol_ = nullptr;
    QLabel* text_ = nullptr;
};

}  // namespace kavra
