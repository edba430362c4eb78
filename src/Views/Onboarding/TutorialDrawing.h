#pragma once

#include <QColor>

namespace kavra {

// `colour` at `opacity` times its own alpha.
QColor withOpacity(QColor colour, qreal opacity);
// The colour `amount` of the way from `from` to `to` (amount clamped to 0…1),
// for looks a spring moves between two colours.
QColor mixColors(const QColor& from, const QColor& to, qreal amount);

}  // namespace kavra
