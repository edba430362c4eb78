/*
 * Paints one stored pixmap centred at a clamped opacity; picture and opacity are plain fields, so
 * whoever changes them must also call update() to have it repainted.
 */
#include "Views/Components/FadingPicture.h"

#include <QPainter>

#include <algorithm>

namespace kavra {

FadingPicture::FadingPicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void FadingPicture::paintEvent(QPaintEvent*) {
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
    const QSizeF size = picture.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), picture);
}

}  // namespace kavra
