#pragma once

#include <QColor>
#include <QPointF>

class QWidget;

namespace kavra {

// The tutorials' sideways entrances, which the page's own entrances (a rise
// and a scale) do not cover: draws `widget` moved by (1 − progress) × `from`
// and faded in by `progress` through a MotionEffect, and drops the effect at
// rest (progress exactly 1), so a settled page carries none. Main thread.
void applySlide(QWidget* widget, QPointF from, double progress);

// The opacity `widget` is drawn with by its entrance: 1 without an effect.
double entranceOpacity(const QWidget* widget);

// `colour` at `opacity` times its own alpha.
QColor withOpacity(QColor colour, qreal opacity);
// The colour `amount` of the way from `from` to `to` (amount clamped to 0…1),
// for looks a spring moves between two colours.
QColor mixColors(const QColor& from, const QColor& to, qreal amount);

}  // namespace kavra
