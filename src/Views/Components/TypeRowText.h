#pragma once

#include <QFont>

class QColor;
class QHBoxLayout;
class QLabel;
class QObject;
class QPlainTextEdit;
class QString;
class QWidget;

namespace kavra {

struct Theme;

// The fonts and parts the rows of pasteboard types share (the preview's
// stored representations and the pasteboard inspector). Main thread.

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

// The end of a type row's header, appended to `line`: the size, 60 wide and
// right-aligned, named `<prefix>Size`, then the chevron.
struct TypeRowTrailer {
    QLabel* size;
    QLabel* chevron;
};
TypeRowTrailer addTypeRowSizeAndChevron(QWidget* header, QHBoxLayout* line, const QString& prefix, const QString& size);

// What restyleTypeRow colours: the header's parts, its category pill and the
// divider above the content.
struct TypeRowParts {
    QLabel* symbol;
    QLabel* identifier;
    QLabel* description;
    QLabel* category;
    QLabel* size;
    QLabel* chevron;
    QWidget* divider;
};
// The chevron points down while the row is expanded.
void restyleTypeRow(const TypeRowParts& parts, const QString& symbolName, bool expanded, const Theme& theme,
                    qreal devicePixelRatio);

// A frameless, read-only box of plain text that can be selected.
QPlainTextEdit* typeRowTextBox(QWidget* parent, const QString& objectName, const QString& text, const QFont& font);
// The box's style: no background, the text in colour.
QString typeRowTextStyle(const QColor& colour);

// The row's rounded frame: the theme's surface, edged lineWidth wide.
void paintTypeRowFrame(QWidget* row, const Theme& theme, const QColor& edge, qreal lineWidth);

}  // namespace kavra
