#pragma once

#include <QColor>
#include <QString>

namespace kavra {

// A colour as style-sheet text, "rgba(r, g, b, a)", at `opacity` times its own alpha.
QString cssColor(const QColor& color, double opacity = 1.0);

}  // namespace kavra
