/*
 * Builds labels that show their text literally and sets text colour through the palette rather
 * than a style sheet.
 */
#include "Views/Components/TextLabel.h"

#include <QLabel>

namespace kavra {

QLabel* makeTextLabel(const QString& text, int pointSize, QFont::Weight weight, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel's default format guesses, and would render text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    // Comes with the foreground role below: the colour goes into WindowText, so the label must
    // draw with that role.
    setTextColor(label, color);
    // Inside a button a child would draw in the button's text role.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

QLabel* plainTextLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* plainTextLabel(QWidget* parent, const QFont& font, const QString& text) {
    QLabel* label = plainTextLabel(parent, text);
    label->setFont(font);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Works on a copy of the palette, so the other roles keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}  // namespace kavra
