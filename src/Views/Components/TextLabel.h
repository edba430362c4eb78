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

}  // namespace kavra
