/*
 * Builds, colours and paints the parts of an expandable type row. makeTypeRowHeader lays out
 * symbol, identifier and description, and addTypeRowSizeAndChevron appends the right-hand columns
 * to the same line. Both leave the colours and the pictures unset: restyleTypeRow fills these in,
 * and has to run again whenever the theme, the expanded state or the pixel ratio changes. The
 * remaining functions supply the fonts, a read-only text box with its style, and the rounded frame
 * behind the row.
 */
#include "Views/Components/TypeRowText.h"

#include "ViewModels/Theme.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTransform>
#include <QVBoxLayout>

namespace kavra {

QFont monospacedCaptionFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(textFont(TextStyle::caption).pointSizeF());
    return font;
}

// One point below the caption size, but not under 7: a caption of 10 gives 9, and one of 7.5 gives
// 7 rather than 6.5.
QFont caption2Font() {
    QFont font = textFont(TextStyle::caption);
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}

// Object names come from the prefix: "Type" at position 2 names the header "TypeHeader_2". The
// clicks object sees the header's events through its eventFilter, so it must override that to
// react. The returned line lets the caller add more widgets to the right of the names.
TypeRowHeader makeTypeRowHeader(QWidget* row, QObject* clicks, const QString& prefix, int position,
                                const QString& identifier, const QString& description) {
    auto* header = new QWidget(row);
    header->setObjectName(QStringLiteral("%1Header_%2").arg(prefix).arg(position));
    header->setCursor(Qt::PointingHandCursor);
    header->installEventFilter(clicks);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(8);
    auto* symbol = new QLabel(header);
    symbol->setFixedWidth(20);
    symbol->setAlignment(Qt::AlignCenter);
    line->addWidget(symbol);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    QLabel* typeId = plainTextLabel(header, monospacedCaptionFont());
    typeId->setObjectName(prefix + QStringLiteral("Identifier"));
    typeId->setText(identifier);
    // With an ignored width hint, a long identifier takes the width the line has left instead of
    // widening the row.
    typeId->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(typeId);
    QLabel* about = plainTextLabel(header, caption2Font());
    about->setObjectName(prefix + QStringLiteral("Description"));
    about->setText(description);
    // A hidden label takes no room in the layout, so a row without a description is one line high.
    about->setVisible(!description.isEmpty());
    names->addWidget(about);
    line->addLayout(names, 1);
    return {.widget = header, .line = line, .symbol = symbol, .identifier = typeId, .description = about};
}

// Appends to the end of the line, so anything meant to stand left of the size must be added before
// this call. The fixed widths keep the columns aligned from row to row, whatever the size text.
TypeRowTrailer addTypeRowSizeAndChevron(QWidget* header, QHBoxLayout* line, const QString& prefix,
                                        const QString& size) {
    QLabel* sizeLabel = plainTextLabel(header, caption2Font());
    sizeLabel->setObjectName(prefix + QStringLiteral("Size"));
    sizeLabel->setFixedWidth(60);
    sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeLabel->setText(size);
    line->addWidget(sizeLabel);
    auto* chevron = new QLabel(header);
    chevron->setFixedWidth(12);
    line->addWidget(chevron);
    return {.size = sizeLabel, .chevron = chevron};
}

// Every part is dereferenced, so all must be set, including category and divider, which neither
// builder above makes.
void restyleTypeRow(const TypeRowParts& parts, const QString& symbolName, bool expanded, const Theme& theme,
                    qreal devicePixelRatio) {
    parts.symbol->setPixmap(symbolPixmap(symbolName, theme.accent, 16, devicePixelRatio));
    parts.identifier->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    // Texts take shades of the theme's tertiary and accent that read on the
    // row and the badge; the chevron and the badge's fill keep the colours.
    const QString caption = QStringLiteral("color: %1;").arg(cssColor(readableInk(theme.textTertiary, theme.surface)));
    parts.description->setStyleSheet(caption);
    parts.category->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 6px;")
                                      .arg(cssColor(readableInk(theme.accent, theme.accentSubtle)),
                                           cssColor(theme.accentSubtle)));
    parts.size->setStyleSheet(caption);
    QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), theme.textTertiary, 10, devicePixelRatio);
    // The picture is made afresh on each call, so the quarter turn from right to down never adds
    // up over repeated calls.
    if (expanded) chevron = chevron.transformed(QTransform().rotate(90));
    parts.chevron->setPixmap(chevron);
    parts.divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.border)));
}

QPlainTextEdit* typeRowTextBox(QWidget* parent, const QString& objectName, const QString& text, const QFont& font) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(objectName);
    box->setReadOnly(true);
    // These come after setReadOnly, which sets interaction flags of its own; the text can be
    // selected by mouse and by keyboard.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setFont(font);
    box->setFrameShape(QFrame::NoFrame);
    box->setPlainText(text);
    return box;
}

QString typeRowTextStyle(const QColor& colour) {
    return QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(cssColor(colour));
}

// Paints on the row directly, so it belongs inside the row's paint event.
void paintTypeRowFrame(QWidget* row, const Theme& theme, const QColor& edge, qreal lineWidth) {
    QPainter painter(row);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the frame is inset by half the line width: at width 2 in a
    // row 100 wide it runs from 1 to 99, and the stroke fills 0 to 100 without being clipped.
    const QRectF frame = QRectF(row->rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath path;
    path.addRoundedRect(frame, Theme::cornerRadiusSmall, Theme::cornerRadiusSmall);
    painter.fillPath(path, theme.surface);
    painter.setPen(QPen(edge, lineWidth));
    painter.drawPath(path);
}

}  // namespace kavra
