#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace kavra {

// A centred, wrapping plain-text label at the given size, weight and colour.
// Main thread.
QLabel* makeTextLabel(const QString& text, int pointSize, QFont::Weight weight, const QColor& color, QWidget* parent);

// A label that shows its text literally, whatever the text holds (paths,
// names and messages from elsewhere are never markup). Without a font it
// follows its parent's. Main thread.
QLabel* plainTextLabel(QWidget* parent, const QString& text = QString());
QLabel* plainTextLabel(QWidget* parent, const QFont& font, const QString& text = QString());

// The colour a widget's text is drawn in, through its palette: a style sheet
// would re-polish it, which costs far more in views built often.
void setTextColor(QWidget* widget, const QColor& color);

}  // namespace kavra
