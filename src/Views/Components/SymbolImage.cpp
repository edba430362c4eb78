/*
 * Paints a few named symbols as vector shapes into a transparent pixmap. symbolImage sets up the
 * pixmap and a painter scaled to the grid, then picks drawing helpers by name. The helpers share
 * that painter, and their order counts where the badge cuts into a lock already drawn.
 */
#include "Views/Components/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kavra {

namespace {

// Every symbol is drawn on a 24 by 24 grid and scaled to the requested size.
constexpr qreal kGrid = 24.0;

// `origin` and `scale` place the lock within the grid, so other symbols can reuse it; save and
// restore keep that transform from leaking to the caller.
void drawLock(QPainter& painter, const QColor& color, bool open, QPointF origin = {0, 0}, qreal scale = 1.0) {
    painter.save();
    painter.translate(origin);
    painter.scale(scale, scale);
    QPen shackle(color, 2.2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(shackle);
    painter.setBrush(Qt::NoBrush);
    QPainterPath arc;
    if (open) {
        // The left leg lifted out of the body.
        arc.moveTo(7.5, 8.0);
        // Starts at the left end of the box and sweeps clockwise over the top to the right end.
        // The left leg stops at y 8.0, short of the body's top at 10.5, while the right one runs
        // into the body.
        arc.arcTo(QRectF(7.5, 2.5, 9.0, 9.0), 180, -180);
        arc.lineTo(16.5, 11.0);
    } else {
        arc.moveTo(7.5, 11.0);
        arc.arcTo(QRectF(7.5, 3.0, 9.0, 9.0), 180, -180);
        arc.lineTo(16.5, 11.0);
    }
    painter.drawPath(arc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Painted after the shackle, so the body covers the leg ends at y 11.0.
    painter.drawRoundedRect(QRectF(5.0, 10.5, 14.0, 11.0), 2.5, 2.5);
    painter.restore();
}

// Must run after the lock is painted, since it erases part of what lies beneath. It leaves its own
// pen and brush set on the painter.
void drawWarningBadge(QPainter& painter, const QColor& color) {
    QPainterPath triangle;
    triangle.moveTo(18.5, 13.0);
    triangle.lineTo(24.0, 23.5);
    triangle.lineTo(13.0, 23.5);
    triangle.closeSubpath();
    // A clear rim keeps the badge apart from the lock under it.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // The pen straddles the edge, so half its width, 1.25 units, is cleared outside the triangle
    // and stays clear after the fill.
    painter.setPen(QPen(Qt::transparent, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::transparent);
    painter.drawPath(triangle);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(triangle);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // The exclamation mark is a hole, not a second colour: the bar and the dot are both centred on
    // x 18.5, below the tip.
    painter.drawRect(QRectF(17.9, 16.5, 1.2, 3.8));
    painter.drawEllipse(QRectF(17.85, 21.0, 1.3, 1.3));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void drawShield(QPainter& painter, const QColor& color) {
    QPainterPath shield;
    shield.moveTo(12.0, 1.5);
    shield.lineTo(21.0, 5.0);
    shield.cubicTo(21.0, 14.0, 17.5, 19.5, 12.0, 22.5);
    shield.cubicTo(6.5, 19.5, 3.0, 14.0, 3.0, 5.0);
    shield.closeSubpath();
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shield);
    // At half size the lock's body spans x 8.5 to 15.5, centred on the shield's axis at 12.
    drawLock(painter, color, false, QPointF(6.0, 5.0), 0.5);
}

void drawFingerprint(QPainter& painter, const QColor& color) {
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QPointF centre(12.0, 13.0);
    for (int ring = 0; ring < 4; ++ring) {
        const qreal radius = 2.5 + ring * 2.6;
        const QRectF box(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
        // Each ridge leaves a gap at a different place, as a finger's do.
        painter.drawArc(box, (200 - ring * 15) * 16, (260 - ring * 10) * 16);
    }
}

}  // namespace

QPixmap symbolImage(const QString& name, int pointSize, const QColor& color, qreal devicePixelRatio) {
    // Rounded up so a fractional size is not cut off: 15 points at ratio 1.25 need 18.75 pixels
    // and get 19.
    const int pixels = static_cast<int>(std::ceil(pointSize * devicePixelRatio));
    QPixmap image(pixels, pixels);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, and the badge's clearing needs an alpha channel to cut
    // into.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pixmap's ratio already maps points to pixels, so only grid to points is left: 12 points
    // give a scale of 0.5.
    painter.scale(pointSize / kGrid, pointSize / kGrid);
    if (name == QLatin1String("lock.fill")) {
        drawLock(painter, color, false);
    } else if (name == QLatin1String("lock.open")) {
        drawLock(painter, color, true);
    } else if (name == QLatin1String("lock.open.trianglebadge.exclamationmark")) {
        // Moved 2 units left to make room for the badge at the lower right.
        drawLock(painter, color, true, QPointF(-2.0, 0.0));
        drawWarningBadge(painter, color);
    } else if (name == QLatin1String("lock.shield")) {
        drawShield(painter, color);
    } else if (name == QLatin1String("touchid")) {
        drawFingerprint(painter, color);
    }
    return image;
}

}  // namespace kavra
