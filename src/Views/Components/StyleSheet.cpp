/*
 * Turns colours into style-sheet text, mixes them and measures how well one reads on another.
 * Readability runs from luminance through contrastRatio to readableInk, which shifts a colour step
 * by step and measures again after each shift.
 */
#include "Views/Components/StyleSheet.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kavra {

// Alpha is written on the 0 to 255 scale: alpha 255 at opacity 0.5 gives 128.
QString cssColor(const QColor& color, double opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(qRound(color.alpha() * opacity));
}

namespace {

double luminance(const QColor& color) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero; white against black gives 1.05 / 0.05 = 21. Alpha
    // plays no part.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blended(const QColor& top, double opacity, const QColor& bottom) {
    const auto mix = [opacity](double a, double b) { return static_cast<float>(a * opacity + b * (1 - opacity)); };
    // No alpha is passed on, so the result is opaque and the alpha of `top` is ignored.
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

QColor mixedColor(const QColor& from, const QColor& to, double fraction) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    if (f <= 0.0) return from;
    if (f >= 1.0) return to;
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * f),
                            float(from.greenF() + (to.greenF() - from.greenF()) * f),
                            float(from.blueF() + (to.blueF() - from.blueF()) * f),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * f));
}

QColor readableInk(const QColor& ink, const QColor& ground, double wanted) {
    // Near 0.18 black and white contrast about equally with the ground: 0.23 / 0.05 = 4.6 against
    // 1.05 / 0.23, about 4.57.
    const bool lightGround = luminance(ground) > 0.18;
    QColor shade = ink;
    // Toward black or white in steps of 5 %: at most 20 steps.
    for (int step = 0; step < 20 && contrastRatio(shade, ground) < wanted; ++step) {
        const double keep = 0.95;
        const double toward = lightGround ? 0.0 : 1.0;
        // Closes 5 % of the distance left: on a light ground a channel at 1.0 goes to 0.95, then
        // 0.9025.
        shade = QColor::fromRgbF(static_cast<float>(shade.redF() * keep + toward * (1 - keep)),
                                 static_cast<float>(shade.greenF() * keep + toward * (1 - keep)),
                                 static_cast<float>(shade.blueF() * keep + toward * (1 - keep)), ink.alphaF());
    }
    return shade;
}

void setStyleSheetIfChanged(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

}  // namespace kavra
