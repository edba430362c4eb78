/*
 * Draws an image fitted to the widget and lets the user zoom and pan it by wheel, touchpad gesture
 * and mouse. The state is a scale, where 1 means fitted, and an offset of the image's centre from
 * the widget's centre. Offsets and pointer positions are held with y pointing up, so input passes
 * through toModel and paintEvent flips the result back. User changes end in report, which emits
 * the new state and repaints. Separately, fitScale is reported when the size, image or screen
 * changes it.
 */
#include "Views/Components/ZoomableImageView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kavra {
namespace {

// A wheel notch (120 units of angle delta) scrolls this many points.
constexpr double kPointsPerNotch = 10.0;
// One wheel notch is 10 points, so with Control it gives a delta of 0.1 and scales by 1.1.
constexpr double kZoomPerPoint = 0.01;
// Smart zoom resets above this scale and doubles at or under it.
constexpr double kSmartZoomResetAbove = 1.5;

// Uses exact pixel deltas where the device supplies them. Otherwise an angle delta of 120 becomes
// 10 points and one of 60 becomes 5.
QPointF wheelPoints(const QWheelEvent& event) {
    if (!event.pixelDelta().isNull()) return QPointF(event.pixelDelta());
    return QPointF(event.angleDelta()) / 120.0 * kPointsPerNotch;
}

}  // namespace

ZoomableImageView::ZoomableImageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ZoomableImageView"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ZoomableImageView::setImage(const QImage& image, QSize pictureSize) {
    image_ = image;
    // The picture may be larger than the image handed in to draw. Its size counts in fitScale,
    // while the layout uses the image's own proportions.
    pictureSize_ = pictureSize.isEmpty() ? image.size() : pictureSize;
    update();
    takeFocusWhenActive();
    reportFitScale();
}

// Device pixels per picture pixel at scale 1, or 0 when nothing can be shown. An 800 x 400 image
// in a 400 x 300 widget is fitted 400 wide; for a picture 1600 wide that gives 0.25, or 0.5 at a
// pixel ratio of 2.
double ZoomableImageView::fitScale() const {
    if (image_.isNull() || pictureSize_.isEmpty() || width() < 1 || height() < 1) return 0;
    const double w = width();
    const double h = height();
    const double aspect = double(image_.width()) / double(image_.height());
    const double fittedWidth = aspect < w / h ? h * aspect : w;
    return fittedWidth * devicePixelRatioF() / pictureSize_.width();
}

void ZoomableImageView::reportFitScale() {
    const double now = fitScale();
    if (now == reportedFitScale_) return;
    reportedFitScale_ = now;
    emit fitScaleChanged(now);
}

// Repaints without emitting stateChanged, so an owner can write the state back from that signal
// without a loop.
void ZoomableImageView::setCurrentScale(double scale) {
    scale_ = scale;
    update();
}

void ZoomableImageView::setCurrentOffset(QPointF offset) {
    offset_ = offset;
    update();
}

QRectF ZoomableImageView::imageRect() const {
    if (image_.isNull() || image_.height() == 0) return {};
    const double w = width();
    const double h = height();
    const double aspect = double(image_.width()) / double(image_.height());
    const QSizeF fitted = aspect < w / h ? QSizeF(h * aspect, h) : QSizeF(w, w / aspect);
    const QSizeF scaled = fitted * scale_;
    // With a 400 x 300 widget, a fitted size of 400 x 200, scale 2 and no offset, the rectangle
    // starts at (-200, -50) and measures 800 x 400.
    return QRectF(QPointF(offset_.x() + (w - scaled.width()) * 0.5, offset_.y() + (h - scaled.height()) * 0.5), scaled);
}

QPointF ZoomableImageView::toModel(QPointF widgetPoint) const {
    return QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

// Zooms while keeping the image point under p in place. With p 100 right of the centre, no offset
// and a scale going from 1 to 2, the new offset is 100 - 2 * 100 = -100.
void ZoomableImageView::handleZoom(double delta, QPointF p) {
    const double old = scale_;
    const double next = std::max(std::min((delta + 1.0) * old, maximumScale), minimumScale);
    // Taken from the clamped scale: at a limit k is 1 and the offset does not drift.
    const double k = next / old;
    const QPointF c(width() / 2.0, height() / 2.0);
    offset_ = QPointF((p.x() - c.x()) - k * ((p.x() - c.x()) - offset_.x()),
                      (p.y() - c.y()) - k * ((p.y() - c.y()) - offset_.y()));
    scale_ = next;
    report();
}

void ZoomableImageView::smartZoom(QPointF p) {
    if (scale_ > kSmartZoomResetAbove) {
        scale_ = 1.0;
        offset_ = {};
        report();
        return;
    }
    // A delta of 1 means a factor of 2, still subject to the maximum.
    handleZoom(1.0, p);
}

void ZoomableImageView::reset() {
    scale_ = 1.0;
    offset_ = {};
    report();
}

void ZoomableImageView::report() {
    emit stateChanged(scale_, offset_);
    update();
}

bool ZoomableImageView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const QPointF at = toModel(gesture->position());
        switch (gesture->gestureType()) {
            case Qt::ZoomNativeGesture: handleZoom(gesture->value(), at); return true;
            case Qt::SmartZoomNativeGesture: smartZoom(at); return true;
            default: break;
        }
    }
    const bool handled = QWidget::event(event);
    // Another screen may have another pixel ratio.
    if (event->type() == QEvent::ScreenChangeInternal) reportFitScale();
    return handled;
}

void ZoomableImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    const QRectF model = imageRect();
    // Flip into the widget's y-down space.
    const QRectF target(model.x(), height() - model.y() - model.height(), model.width(), model.height());
    QPainter painter(this);
    // Smoothing is off during a drag for quicker frames; the release repaints with it on.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !dragging_);
    painter.drawImage(target, image_);
}

void ZoomableImageView::wheelEvent(QWheelEvent* event) {
    const QPointF delta = wheelPoints(*event);
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        handleZoom(delta.y() * kZoomPerPoint, toModel(event->position()));
    } else {
        // Wheel deltas count y downwards and the offset counts it upwards, hence the sign.
        offset_ += QPointF(delta.x(), -delta.y());
        report();
    }
    event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    // lastDrag_ follows the pointer for each move, while dragStart_ stays put for the click test
    // on release.
    lastDrag_ = dragStart_ = toModel(event->position());
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPointF at = toModel(event->position());
    offset_ += at - lastDrag_;
    lastDrag_ = at;
    report();
}

void ZoomableImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    const QPointF moved = toModel(event->position()) - dragStart_;
    update();
    // Measures from press to release, not the path between. Emitted last, after the drag state is
    // settled.
    if (std::hypot(moved.x(), moved.y()) < clickSlop) emit tapped();
}

void ZoomableImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click resets; its release is no click.
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // With no drag under way, the release that follows returns early and emits no second tap.
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    reset();
    event->accept();
}

void ZoomableImageView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) takeFocusWhenActive();
}

void ZoomableImageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    takeFocusWhenActive();
    reportFitScale();
}

void ZoomableImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reportFitScale();
}

void ZoomableImageView::takeFocusWhenActive() {
    QPointer<ZoomableImageView> self(this);
    // Waits for the event loop and tests visibility and activation then, since both may still be
    // changing when this is called.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && self->window()->isActiveWindow()) self->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace kavra
