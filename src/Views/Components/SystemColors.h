#pragma once

#include <QColor>

namespace kavra {

// The desktop's accent hues the walkthrough, the unlock forms and the error
// toasts draw with, the same in both themes. One definition, so a batch of
// sources compiled together never sees two.
inline constexpr QColor kSystemRed{255, 59, 48};
inline constexpr QColor kSystemGreen{52, 199, 89};
inline constexpr QColor kSystemBlue{0x00, 0x7A, 0xFF};
inline constexpr QColor kSystemOrange{0xFF, 0x95, 0x00};
inline constexpr QColor kSystemYellow{0xFF, 0xCC, 0x00};

}  // namespace kavra
