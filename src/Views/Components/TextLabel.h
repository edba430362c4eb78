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

}  // namespace kavra
