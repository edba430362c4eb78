/*
 * Draws a ring with a brighter or darker arc over it and moves the arc by a timer that showEvent()
 * starts and hideEvent() stops.
 */
#include "Views/Components/BusyIndicator.h"

#include "Views/Theming.h"

#include <QPainter>

namespace kavra {

BusyIndicator::BusyIndicator(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setFixedSize(diameter, diameter);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // At 30 degrees every 40 ms a full turn takes 12 ticks, or 480 ms.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 24 gives a stroke of 3; below 12 the minimum of 1.5 applies.
    const qreal width = qMax(1.5, diameter_ / 8.0);
    const QRectF box = QRectF(rect()).adjusted(width, width, -width, -width);
    QPen track(themeOf(this).border, width);
    painter.setPen(track);
    painter.drawEllipse(box);
    QPen arc(themeOf(this).textSecondary, width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the negated start turns
    // the 100-degree arc clockwise.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace kavra
