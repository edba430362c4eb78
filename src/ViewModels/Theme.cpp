/*
 * Builds the light and dark palettes as function-local statics and hands out references to them,
 * so each is made on first use, once even when threads race for it. A different forced scheme
 * comes from a changed copy, which leaves the shared palettes as they were.
 */
#include "ViewModels/Theme.h"

namespace kavra {
namespace {

// Components run from 0.0 to 1.0, not 0 to 255; alpha keeps its default, opaque.
QColor rgb(double red, double green, double blue) { return QColor::fromRgbF(red, green, blue); }

QColor blackAt(double opacity) { return QColor::fromRgbF(0, 0, 0, opacity); }

}  // namespace

const Theme& Theme::light() {
    // Designated initializers must keep the order in which Theme declares its fields.
    static const Theme theme{
        .background = rgb(0.96, 0.96, 0.98),
        .panel = QColor(Qt::white),
        .surface = rgb(0.98, 0.98, 1.0),
        .textPrimary = rgb(0.10, 0.10, 0.12),
        .textSecondary = rgb(0.40, 0.40, 0.45),
        .textTertiary = rgb(0.60, 0.60, 0.65),
        .accent = rgb(0.35, 0.35, 0.85),
        .accentSubtle = rgb(0.92, 0.92, 1.0),
        .accentText = QColor(Qt::white),
        .destructive = rgb(0.90, 0.30, 0.30),
        .destructiveSubtle = rgb(1.0, 0.90, 0.90),
        .border = rgb(0.90, 0.90, 0.92),
        .shadow = blackAt(0.08),
        .glassMaterial = BlurMaterial::regular,
        .colorScheme = ColorScheme::light,
        .preferredColorScheme = ColorScheme::light,
    };
    return theme;
}

const Theme& Theme::dark() {
    static const Theme theme{
        .background = rgb(0.12, 0.12, 0.14),
        .panel = rgb(0.18, 0.18, 0.20),
        .surface = rgb(0.22, 0.22, 0.24),
        .textPrimary = rgb(0.95, 0.95, 0.95),
        .textSecondary = rgb(0.65, 0.65, 0.70),
        .textTertiary = rgb(0.45, 0.45, 0.50),
        .accent = rgb(0.45, 0.45, 0.95),
        .accentSubtle = rgb(0.25, 0.25, 0.40),
        .accentText = QColor(Qt::white),
        .destructive = rgb(1.0, 0.40, 0.40),
        .destructiveSubtle = rgb(0.40, 0.15, 0.15),
        .border = rgb(0.25, 0.25, 0.28),
        .shadow = blackAt(0.30),
        .glassMaterial = BlurMaterial::ultraThin,
        .colorScheme = ColorScheme::dark,
        .preferredColorScheme = ColorScheme::dark,
    };
    return theme;
}

// Passing std::nullopt makes the window follow the system, yet the colours and colorScheme stay:
// dark() copied that way still draws dark, but no longer compares equal to dark().
Theme Theme::withPreferredColorScheme(std::optional<ColorScheme> scheme) const {
    Theme copy = *this;
    copy.preferredColorScheme = scheme;
    return copy;
}

}  // namespace kavra
