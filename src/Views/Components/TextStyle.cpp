#include "Views/Components/TextStyle.h"

#include <QGuiApplication>

namespace kavra {
namespace {

// Sizes relative to the body text (the application font).
double scale(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle: return 26.0 / 13.0;
        case TextStyle::title2: return 17.0 / 13.0;
        case TextStyle::headline: return 1.0;
        case TextStyle::body: return 1.0;
        case TextStyle::callout: return 12.0 / 13.0;
        case TextStyle::caption: return 10.0 / 13.0;
    }
    return 1.0;
}

double basePointSize() {
    const double size = QGuiApplication::font().pointSizeF();
    return size > 0 ? size : 10.0;
}

}  // namespace

QFont textFont(TextStyle style, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(basePointSize() * scale(style));
    font.setWeight(style == TextStyle::headline && weight == QFont::Normal ? QFont::DemiBold : weight);
    return font;
}

QFont systemFont(double pointSize, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    // The sizes the views name are for a 13-point body text.
    font.setPointSizeF(basePointSize() * pointSize / 13.0);
    font.setWeight(weight);
    return font;
}

}  // namespace kavra
