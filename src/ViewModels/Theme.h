#pragma once

#include "Platform/ColorScheme.h"

#include <QColor>

#include <optional>

namespace kavra {

// The translucent backgrounds a theme asks for. X11 has no blur behind
// windows, so the views draw both as the theme's solid `panel`.
enum class BlurMaterial { regular, ultraThin };

// The named colours every view draws with, one material and the colour
// schemes. Exactly two instances, light() and dark(); a changed appearance
// makes a new value at a window's root. A value type; any thread.
struct Theme {
    QColor background;         // base background
    QColor panel;              // background of panels
    QColor surface;            // surfaces raised within panels
    QColor textPrimary;        // text of first prominence
    QColor textSecondary;      // text of second prominence
    QColor textTertiary;       // text of least prominence
    QColor accent;             // accent; also the tint of the whole tree
    QColor accentSubtle;       // subdued accent background
    QColor accentText;         // text and symbols drawn on the accent
    QColor destructive;        // destructive actions
    QColor destructiveSubtle;  // subdued destructive background
    QColor border;             // borders and outlines
    QColor shadow;             // shadows
    BlurMaterial glassMaterial = BlurMaterial::regular;
    // The scheme the palette is drawn for.
    std::optional<ColorScheme> colorScheme;
    // The scheme a window showing this theme forces, or none to follow the system's.
    std::optional<ColorScheme> preferredColorScheme;

    static const Theme& light();
    static const Theme& dark();
    // Corner radius of small rounded elements, in points.
    static constexpr double cornerRadiusSmall = 8.0;

    // A copy in which only preferredColorScheme is replaced.
    Theme withPreferredColorScheme(std::optional<ColorScheme> scheme) const;

    friend bool operator==(const Theme&, const Theme&) = default;
};

}  // namespace kavra
