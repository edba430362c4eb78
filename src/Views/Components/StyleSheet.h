#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace kavra {

// A colour as style-sheet text, "rgba(r, g, b, a)", at `opacity` times its own alpha.
QString cssColor(const QColor& color, double opacity = 1.0);

// `ink` as text on `ground`: itself when it reads at `wanted` contrast or
// more, else the nearest shade of it that does (darker on a light ground,
// lighter on a dark one). Status colours are bright; as small text on the
// light theme's pages they cannot be read.
QColor readableInk(const QColor& ink, const QColor& ground, double wanted = 4.6);

// `top` at `opacity` laid over the opaque `bottom`.
QColor blended(const QColor& top, double opacity, const QColor& bottom);

// `fraction` (clamped to 0…1) of the way from `from` to `to`, alpha too;
// exactly `from` at 0 and `to` at 1, so a look at rest is the plain one.
QColor mixedColor(const QColor& from, const QColor& to, double fraction);

// The WCAG contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// Installs `sheet` unless the widget holds that very text: each install
// re-polishes the widget and everything inside it, even when nothing changed.
void setStyleSheetIfChanged(QWidget* widget, const QString& sheet);

}  // namespace kavra
