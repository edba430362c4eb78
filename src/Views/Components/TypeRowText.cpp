#include "Views/Components/TypeRowText.h"

#include "Views/Components/TextStyle.h"

#include <QFontDatabase>
#include <QLabel>

namespace kavra {

QLabel* plainTextLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QFont monospacedCaptionFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(textFont(TextStyle::caption).pointSizeF());
    return font;
}

QFont caption2Font() {
    QFont font = textFont(TextStyle::caption);
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}

}  // namespace kavra
