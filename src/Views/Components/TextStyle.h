#pragma once

#include <QFont>

namespace kavra {

// The text styles of the views, each sized relative to the application font
// so that they follow the desktop's font size.
enum class TextStyle { largeTitle, title2, headline, body, callout, caption };

// The font of a style, in the given weight. Main thread.
QFont textFont(TextStyle style, QFont::Weight weight = QFont::Normal);
// The application font at an absolute point size (a "system font of size N").
QFont systemFont(double pointSize, QFont::Weight weight = QFont::Normal);

}  // namespace kavra
