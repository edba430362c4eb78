/*
 * Slides and fades one notice between its place in the layout and a point just below its host's
 * bottom edge. arrive and depart both go through play, which starts a frame tick. Each step turns
 * the elapsed time into shown_, which show applies as opacity and, through place, as position.
 * finish ends a run, by time or on request, and only a finished departure lets go of the notice
 * and runs its callback.
 */
#include "Views/Components/ToastTransition.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavra {

ToastTransition::ToastTransition(QWidget& host, TimerSource& timers, AnimationCurve curve)
    : host_(host), timers_(timers), curve_(curve) {}

ToastTransition::~ToastTransition() { tick_.cancel(); }

void ToastTransition::arrive(QWidget* toast) {
    // A departure still under way loses its callback here, so it can't report as gone a notice
    // that is coming back.
    gone_ = {};
    if (toast != toast_) {
        if (toast_) toast_->removeEventFilter(this);
        toast_ = toast;
        shown_ = 0.0;
        if (toast_) toast_->installEventFilter(this);
    }
    play(1.0);
}

bool ToastTransition::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toast_ && event->type() == QEvent::Move && shown_ < 1.0 && !placing_) place();
    return false;
}

void ToastTransition::depart(std::function<void()> gone) {
    if (!toast_) {
        if (gone) gone();
        return;
    }
    gone_ = std::move(gone);
    play(0.0);
}

void ToastTransition::play(double target) {
    tick_.cancel();
    // A run turned round at 0.4 goes on from 0.4 instead of jumping to an end.
    from_ = shown_;
    target_ = target;
    startMillis_ = timers_.monotonicMillis();
    // The layout's place for the toast must be known before it moves from there.
    if (QLayout* layout = host_.layout()) layout->activate();
    show(from_);
    tick_ = frameTick(timers_, &host_, [this] { step(); });
}

void ToastTransition::finish() {
    if (!isAnimating()) return;
    tick_.cancel();
    show(target_);
    if (target_ == 0.0) {
        if (toast_) toast_->removeEventFilter(this);
        toast_ = nullptr;
        // toast_ and gone_ are emptied before the call, so what the callback starts isn't wiped
        // afterwards.
        if (auto gone = std::exchange(gone_, {})) gone();
    }
}

void ToastTransition::step() {
    const double seconds = static_cast<double>(timers_.monotonicMillis() - startMillis_) / 1000.0;
    if (seconds >= curve_.length()) return finish();
    show(from_ + (target_ - from_) * curve_.progress(seconds));
}

void ToastTransition::show(double value) {
    shown_ = std::clamp(value, 0.0, 1.0);
    if (!toast_) return;
    // Translucent only on the way: an effect renders its widget apart.
    if (shown_ >= 1.0) {
        toast_->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(toast_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(toast_);
            toast_->setGraphicsEffect(effect);
        }
        effect->setOpacity(shown_);
    }
    place();
}

void ToastTransition::place() {
    // Its place is the top of the layout's contents: the host is sized to it.
    QLayout* layout = host_.layout();
    if (!toast_ || !layout || layout->indexOf(toast_.data()) < 0) return;
    const QPoint origin = layout->contentsRect().topLeft();
    const int belowEdge = host_.height() - origin.y();
    placing_ = true;
    // With a host 60 high and origin y 10, belowEdge is 50: shown_ 0 gives y 60, 0.5 gives 35 and
    // 1 gives 10.
    toast_->move(origin.x(), origin.y() + static_cast<int>(std::lround((1.0 - shown_) * belowEdge)));
    placing_ = false;
}

}  // namespace kavra
