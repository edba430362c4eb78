#pragma once

#include <QFont>

class QLabel;
class QWidget;

namespace kavra {

// The label and fonts the rows of pasteboard types share (the preview's
// stored representations and the pasteboard inspector). Main thread.

// A label that shows its text literally, whatever the text holds.
QLabel* plainTextLabel(QWidget* parent, const QFont& font);
// The caption style in the fixed-pitch font.
QFont monospacedCaptionFont();
// One point below the caption style.
QFont caption2Font();

}  // namespace kavra
