#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace kavra {

// A colour as style-sheet text, "rgba(r, g, b, a)", at `opacity` times its own alpha.
QString cssColor(const QColor& color, double opacity = 1.0);

// Installs `sheet` unless the widget holds that very text: each install
// re-polishes the widget and everything inside it, even when nothing changed.
void setStyleSheetIfChanged(QWidget* widget, const QString& sheet);

}  // namespace kavra
