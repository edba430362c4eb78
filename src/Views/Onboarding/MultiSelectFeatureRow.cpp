/*
 * Paints one line of the tutorial: a symbol in a fixed column, then a title above a description.
 * sizeHint() and paintEvent() use the same fonts and spacings, so a change to one needs the same
 * change in the other. The choice between a drawn key cap and a symbol picture rests on the icon's
 * name alone.
 */
#include "Views/Onboarding/MultiSelectFeatureRow.h"

#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/TutorialDrawing.h"
#include "Views/Theming.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace kavra {

namespace {

const QString kControlKey = QStringLiteral("Ctrl");

// Centres the cap in the column and fits it to the text, with 4 px of room at each side and 2 px
// above and below. The width stops at the column's, so a wide default font cannot push the outline
// into the title; the text itself is not shrunk.
void paintControlKeyCap(QPainter& painter, const QRectF& column, const QColor& tint) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF size(std::min(column.width(), metrics.horizontalAdvance(kControlKey) + 8), metrics.height() + 4);
    const QRectF cap(column.center().x() - size.width() / 2, column.center().y() - size.height() / 2, size.width(),
                     size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tint, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half of the 1.5 px pen, so the stroke stays inside the cap.
    painter.drawRoundedRect(cap.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    painter.setFont(font);
    painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, kControlKey);
    painter.restore();
}

}  // namespace

// The row may grow wider than its hint but not shrink below it, which would cut the texts, as they
// neither wrap nor elide.
MultiSelectFeatureRow::MultiSelectFeatureRow(QString icon, QString title, QString description, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), description_(std::move(description)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// An exact comparison; any other name goes to symbolPixmap().
bool MultiSelectFeatureRow::drawsControlKeyCap() const { return icon_ == QLatin1String("command"); }

QSize MultiSelectFeatureRow::sizeHint() const {
    const QFontMetrics title(textFont(TextStyle::headline));
    const QFontMetrics description(textFont(TextStyle::callout));
    const int texts = std::max(title.horizontalAdvance(title_), description.horizontalAdvance(description_));
    // For texts 100 px wide this is 32 + 12 + 100 + 1 = 145 px. The height never falls below the
    // symbol's 20 px, even with small fonts.
    return {iconColumn + spacing + texts + 1, std::max(iconSize, title.height() + textSpacing + description.height())};
}

void MultiSelectFeatureRow::paintEvent(QPaintEvent*) {
    const Theme& theme = themeOf(this);
    QPainter painter(this);
    const QRectF column(0, 0, iconColumn, height());
    if (drawsControlKeyCap()) {
        paintControlKeyCap(painter, column, theme.accent);
    } else {
        // The size is in logical pixels and the ratio goes along separately, so the centring below
        // works with iconSize: in the 32 px column the symbol starts at 16 - 10 = 6.
        const QPixmap symbol = symbolPixmap(icon_, theme.accent, iconSize, devicePixelRatioF());
        painter.drawPixmap(QPointF(column.center().x() - iconSize / 2.0, column.center().y() - iconSize / 2.0), symbol);
    }
    const QFont titleFont = textFont(TextStyle::headline);
    const QFont descriptionFont = textFont(TextStyle::callout);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int descriptionHeight = QFontMetrics(descriptionFont).height();
    const int x = iconColumn + spacing;
    // Centres the two lines as one block. With lines of 20 and 17 px the block takes 39 px, so a
    // row 59 px high starts the title at 10 and the description at 32.
    int y = (height() - titleHeight - textSpacing - descriptionHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(theme.textPrimary);
    painter.drawText(QRect(x, y, width() - x, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     title_);
    y += titleHeight + textSpacing;
    painter.setFont(descriptionFont);
    painter.setPen(theme.textSecondary);
    painter.drawText(QRect(x, y, width() - x, descriptionHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     description_);
}

}  // namespace kavra
