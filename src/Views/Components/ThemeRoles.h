#pragma once

#include "ViewModels/Theme.h"

#include <QColor>

namespace kavra {

// The card colours the vault screens draw with, made from the theme's base
// colours until the theme carries panel, border and shadow roles of its own.
// Any thread.
inline QColor panelColor(const Theme& theme) {
    return theme.scheme == ColorScheme::dark ? theme.background.lighter(135) : QColor(Qt::white);
}
inline QColor borderColor(const Theme& theme) {
    QColor border = theme.secondaryText;
    border.setAlphaF(0.35);
    return border;
}
inline QColor shadowColor(const Theme&) { return QColor(Qt::black); }
// Text on an accent fill.
inline QColor accentTextColor(const Theme&) { return QColor(Qt::white); }

}  // namespace kavra
