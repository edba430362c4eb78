/*
 * Draws a symbol over a filled circle whose size can change while the symbol stays still. The
 * symbol is rendered once, at construction, so a pulse only redraws an ellipse and a ready pixmap.
 * The widget's size is fixed for the largest scale, and the layout around it does not move.
 */
#include "Views/Onboarding/SymbolBadge.h"

#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/OnboardingPage.h"

#include <QPainter>

#include <cmath>

namespace kavra {

SymbolBadge::SymbolBadge(const QString& symbol, int symbolSize, const QColor& from, const QColor& to,
                         const QColor& circleColor, QWidget* parent)
    : QWidget(parent), circleColor_(circleColor) {
    // Turns points into pixels at 96 per inch, 72 points to the inch: a font of 36 points gives 48
    // pixels.
    const int pixels = static_cast<int>(std::lround(systemFont(symbolSize).pointSizeF() * 96.0 / 72.0));
    symbol_ = gradientSymbolPixmap(symbol, from, to, pixels, devicePixelRatioF());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

// Rounded up to a whole pixel, so the circle at maximumScale is not cut off. A scale above that
// would be, as the widget does not grow.
QSize SymbolBadge::sizeHint() const {
    const int side = static_cast<int>(std::ceil(circleDiameter * maximumScale));
    return {side, side};
}

QRectF SymbolBadge::circleRect() const {
    const double diameter = circleDiameter * circleScale_;
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter};
}

void SymbolBadge::setCircleScale(double scale) {
    if (scale == circleScale_) return;
    // The old circle has to be taken before the scale changes. Repainting both areas together
    // clears the ring a shrinking circle leaves behind, and the aligned rectangles round outward
    // to include the soft edge pixels.
    const QRect before = circleRect().toAlignedRect();
    circleScale_ = scale;
    update(before.united(circleRect().toAlignedRect()));
}

void SymbolBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor_);
    painter.drawEllipse(circleRect());
    // The size in logical pixels, as the widget's own width and height are; the raw pixel size
    // would put the symbol off centre on a scaled display.
    const QSizeF symbolSize = symbol_.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - symbolSize.width()) / 2, (height() - symbolSize.height()) / 2), symbol_);
}

}  // namespace kavra
