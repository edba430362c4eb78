#include "ViewModels/Theme.h"

namespace kavra {

Theme Theme::light() {
    return Theme{.scheme = ColorScheme::light,
                 .preferredColorScheme = ColorScheme::light,
                 .background = QColor(0xF7, 0xF7, 0xF8),
                 .text = QColor(0x1D, 0x1D, 0x1F),
                 .secondaryText = QColor(0x6E, 0x6E, 0x73),
                 .accent = QColor(0x2F, 0x6F, 0xEB)};
}

Theme Theme::dark() {
    return Theme{.scheme = ColorScheme::dark,
                 .preferredColorScheme = ColorScheme::dark,
                 .background = QColor(0x1E, 0x1E, 0x20),
                 .text = QColor(0xF2, 0xF2, 0xF7),
                 .secondaryText = QColor(0x98, 0x98, 0x9F),
                 .accent = QColor(0x5A, 0x8F, 0xF5)};
}

Theme Theme::withPreferredColorScheme(std::optional<ColorScheme> scheme) const {
    Theme copy = *this;
    copy.preferredColorScheme = scheme;
    return copy;
}

}  // namespace kavra
