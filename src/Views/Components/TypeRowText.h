#pragma once

#include <QFont>

class QHBoxLayout;
class QLabel;
class QObject;
class QString;
class QWidget;

namespace kavra {

// The fonts the rows of pasteboard types share (the preview's stored
// representations and the pasteboard inspector). Main thread.

// The caption style in the fixed-pitch font.
QFont monospacedCaptionFont();
// One point below the caption style.
QFont caption2Font();

// The start of a type row's clickable header: a symbol 20 wide, then the
// identifier (one line) over its description (hidden when empty). Named
// `<prefix>Header_<position>`, `<prefix>Identifier`, `<prefix>Description`;
// `clicks` filters the header's events. The caller appends to `line`.
struct TypeRowHeader {
    QWidget* widget;
    QHBoxLayout* line;
    QLabel* symbol;
    QLabel* identifier;
    QLabel* description;
};
TypeRowHeader makeTypeRowHeader(QWidget* row, QObject* clicks, const QString& prefix, int position,
                                const QString& identifier, const QString& description);

}  // namespace kavra
