#pragma once

#include "ViewModels/Theme.h"

#include <QEvent>
#include <QPalette>

#include <optional>

class QWidget;

namespace kavra {

// How a window's widgets find the theme to draw with: applyTheme installs it
// at a root, and every widget under that root reads it with themeOf. Main thread.

// Installs `theme` for `root` and its subtree: remembered at `root`, the
// Fusion palette of the theme (its accent as the tint: highlight and links),
// and `preferredColorScheme` recorded as the scheme `root`'s window forces.
// Then every widget of the subtree receives a ThemeChangeEvent.
void applyTheme(QWidget* root, const Theme& theme, std::optional<ColorScheme> preferredColorScheme);
// The same, forcing the theme's own preferred scheme.
void applyTheme(QWidget* root, const Theme& theme);
// Whether applyTheme last installed exactly this theme and scheme at `root`
// itself: applying them again would restyle the whole subtree for nothing.
bool isThemeInstalled(const QWidget* root, const Theme& theme, std::optional<ColorScheme> preferredColorScheme);

// The theme of the nearest themed ancestor (the widget itself included),
// else Theme::light().
const Theme& themeOf(const QWidget* widget);

// The theme of a widget's window: its nearest themed ancestor's, else that of
// a themed root inside its window (a main window themes its content), else
// Theme::light().
const Theme& themeOfWindow(const QWidget* widget);

// The scheme the nearest themed ancestor forces on its window, or none when
// the window follows the system (or nothing was themed).
std::optional<ColorScheme> forcedColorScheme(const QWidget* widget);

// The Fusion palette drawn from a theme.
QPalette themePalette(const Theme& theme);

// Sent to every widget of a subtree after applyTheme; themed widgets restyle
// themselves from themeOf(this) when they receive it.
class ThemeChangeEvent final : public QEvent {
public:
    ThemeChangeEvent() : QEvent(eventType()) {}
    static QEvent::Type eventType();
};

}  // namespace kavra
