#pragma once

namespace kavra {

// A window's light or dark appearance.
enum class ColorScheme { light, dark };

}  // namespace kavra
