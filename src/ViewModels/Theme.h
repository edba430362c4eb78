#pragma once

#include <QColor>

#include <optional>

namespace kavra {

// A window's colour scheme.
enum class ColorScheme { light, dark };

// The colours windows draw with. Provisional: the main window's theme work
// completes the palette; the two instances and the preferred scheme are final.
// A value type; any thread.
struct Theme {
    ColorScheme scheme = ColorScheme::light;
    // The scheme a window should force, or none to follow the system's.
    std::optional<ColorScheme> preferredColorScheme;
    QColor background;
    QColor text;
    QColor secondaryText;
    QColor accent;

    static Theme light();
    static Theme dark();

    // A copy with the given preferred scheme.
    Theme withPreferredColorScheme(std::optional<ColorScheme> scheme) const;

    friend bool operator==(const Theme&, const Theme&) = default;
};

}  // namespace kavra
