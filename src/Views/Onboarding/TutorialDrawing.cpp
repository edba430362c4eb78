#include "Views/Onboarding/TutorialDrawing.h"

#include <algorithm>

namespace kavra {

QColor withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(colour.alphaF() * std::clamp(opacity, 0.0, 1.0));
    return colour;
}

QColor mixColors(const QColor& from, const QColor& to, qreal amount) {
    const qreal t = std::clamp(amount, 0.0, 1.0);
    return QColor::fromRgbF(
        from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
        from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

}  // namespace kavra
