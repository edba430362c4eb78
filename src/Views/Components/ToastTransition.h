#pragma once

#include "Platform/RepeatingTimer.h"
#include "Views/Components/Animation.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class QGraphicsOpacityEffect;
class QWidget;

namespace kavra {

// A notice's arrival and departure in its host (the only item of the host's
// layout, which the host is sized to): a fade combined with a move from the host's bottom edge,
// on `curve`. Each starts from where the other stands. The notice takes
// clicks throughout; only its own rectangle repaints. Owned by the host's
// view; nothing runs after its destruction. Main thread.
class ToastTransition final : public QObject {
public:
    ToastTransition(QWidget& host, TimerSource& timers, AnimationCurve curve);
    ~ToastTransition() override;
    ToastTransition(const ToastTransition&) = delete;
    ToastTransition& operator=(const ToastTransition&) = delete;

    // Brings `toast` in (another notice is taken over where it stands).
    void arrive(QWidget* toast);
    // Takes the notice out below the bottom edge; `gone` runs once it is out
    // of sight, never when an arrival comes first.
    void depart(std::function<void()> gone);
    // The end of what plays, at once.
    void finish();

    // 0 out of sight below the edge, 1 in place.
    double shown() const { return shown_; }
    bool isAnimating() const { return tick_.isPending(); }
    bool isDeparting() const { return target_ == 0.0 && toast_; }

protected:
    // Keeps the notice where the motion has it when the layout places it again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void play(double target);
    void step();
    void show(double value);

    QWidget& host_;
    TimerSource& timers_;
    AnimationCurve curve_;
    QPointer<QWidget> toast_;
    RepeatingTimer tick_;
    std::int64_t startMillis_ = 0;
    double from_ = 0.0;
    double target_ = 0.0;
    double shown_ = 0.0;
    std::function<void()> gone_;
    bool placing_ = false;
};

}  // namespace kavra
