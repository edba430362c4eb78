/*
 * Moves a window's opacity to a value, at once or along a curve, and picks the means of showing
 * it. fadeTo records the start, target and time, then a frame tick calls step, which computes the
 * value from elapsed time, so late frames do not lengthen a fade. Every change goes through show,
 * which sets the window's own opacity or the overlay's coverage using the desktop_ answer fetched
 * beforehand.
 */
#include "Views/Components/WindowFade.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace kavra {

// The window's background over its content, as opaque as the window is
// meant to be transparent. Clicks pass through to the content.
class WindowFade::Overlay final : public QWidget {
public:
    explicit Overlay(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("WindowFadeOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void paint(QColor colour, double coverage) {
        colour.setAlphaF(static_cast<float>(std::clamp(coverage, 0.0, 1.0)));
        // Skips repeated frames of the same colour, but a hidden overlay still records the colour
        // and asks for a repaint.
        if (colour == colour_ && isVisible()) return;
        colour_ = colour;
        update();
    }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), colour_);
    }

private:
    QColor colour_;
};

WindowFade::WindowFade(QWidget& window, TimerSource& timers, std::shared_ptr<WindowCompositing> compositing,
                       std::function<QColor()> background)
    : window_(window),
      timers_(timers),
      compositing_(std::move(compositing)),
      background_(std::move(background)),
      opacity_(window.windowOpacity()),
      target_(opacity_) {}

WindowFade::~WindowFade() { tick_.cancel(); }

QWidget* WindowFade::overlay() const { return overlay_.data(); }

void WindowFade::setOpacity(double value) {
    stop();
    target_ = std::clamp(value, 0.0, 1.0);
    // Asked once per change: an opaque window needs no compositor.
    if (target_ < 1.0) desktop_ = askDesktop();
    show(target_);
}

// Replacing finished_ drops the old fade's callback unrun. Starting from opacity_ avoids a jump
// when a fade is interrupted halfway.
void WindowFade::fadeTo(double target, AnimationCurve curve, std::function<void()> finished) {
    tick_.cancel();
    finished_ = std::move(finished);
    from_ = opacity_;
    target_ = std::clamp(target, 0.0, 1.0);
    curve_ = curve;
    startMillis_ = timers_.monotonicMillis();
    if (from_ < 1.0 || target_ < 1.0) desktop_ = askDesktop();
    show(from_);
    tick_ = frameTick(timers_, &window_, [this] { step(); });
}

void WindowFade::finish() {
    if (!isFading()) return;
    // Taken out before stop(), which clears finished_, and called last, so the callback may start
    // a new fade without having it cancelled here.
    std::function<void()> done = std::exchange(finished_, {});
    stop();
    show(target_);
    if (done) done();
}

void WindowFade::stop() {
    tick_.cancel();
    tick_ = {};
    finished_ = {};
}

void WindowFade::step() {
    const double seconds = static_cast<double>(timers_.monotonicMillis() - startMillis_) / 1000.0;
    if (seconds >= curve_.length()) {
        finish();
        return;
    }
    // From 1.0 to 0.2 with progress 0.25, this shows 1.0 - 0.8 * 0.25 = 0.8.
    show(from_ + (target_ - from_) * curve_.progress(seconds));
}

void WindowFade::show(double value) {
    opacity_ = std::clamp(value, 0.0, 1.0);
    const Rendering rendering = opacity_ < 1.0 ? desktop_ : Rendering::opaque;
    rendering_ = rendering;

    // Painted at 0.7, the window itself stays at 1.0 and the overlay covers 0.3.
    const double windowOpacity = rendering == Rendering::windowOpacity ? opacity_ : 1.0;
    if (window_.windowOpacity() != windowOpacity) window_.setWindowOpacity(windowOpacity);

    if (rendering != Rendering::painted) {
        if (overlay_) overlay_->hide();
        return;
    }
    if (!overlay_) overlay_ = new Overlay(&window_);
    const QColor colour = background_ ? background_() : window_.palette().color(QPalette::Window);
    overlay_->setGeometry(window_.rect());
    overlay_->paint(colour, 1.0 - opacity_);
    if (!overlay_->isVisible()) overlay_->show();
    // Children added to the window later would otherwise lie above the overlay.
    overlay_->raise();
}

WindowFade::Rendering WindowFade::askDesktop() const {
    if (!compositing_) return Rendering::opaque;
    switch (compositing_->state()) {
        case WindowCompositing::State::composited: return Rendering::windowOpacity;
        case WindowCompositing::State::notComposited: return Rendering::painted;
        case WindowCompositing::State::unknown: break;
    }
    return Rendering::opaque;
}

}  // namespace kavra
