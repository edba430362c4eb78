/*
 * Paints three fixed clips as rows of equal height inside a rounded box, one of them highlighted
 * and, on demand, carrying a check mark. DemoClipRow turns a row rectangle and font metrics into
 * part positions; rowLayouts caches those for the current width and font, and both rowRect and
 * paintEvent read them. Each row has a selection amount and a mark amount by which the painting
 * blends. Changing the index or the paste flag sets the amounts to their end values; a caller may
 * then write them frame by frame, and a repaint is requested only for a row whose amount moved
 * visibly.
 */
#include "Views/Onboarding/DemoClipList.h"

#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/SystemColors.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/TutorialDrawing.h"
#include "Views/Theming.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kavra {

namespace {

constexpr qreal kCornerRadius = 12.0;
constexpr int kBarWidth = 3;

// Follows the font's height but stops at the icon column: 16 px text gives 16 px symbols, 26 px
// text gives 20 px ones.
int symbolSize(const QFontMetrics& metrics) { return std::min(metrics.height(), DemoClipRow::iconColumn); }

}  // namespace

int DemoClipRow::height(const QFontMetrics& metrics) { return metrics.height() + 2 * verticalPadding; }

// For a 350 by 40 row with 16 px metrics, the content spans x 16 to 333, the icon column starts at
// 16, the text at 48 with a width of 258, and the mark at 318.
DemoClipRowLayout DemoClipRow::layout(const QRect& row, const QFontMetrics& metrics, const QString& text) {
    DemoClipRowLayout parts;
    const QRect content = row.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const int symbol = symbolSize(metrics);
    // QRect's center rounds down for an even size, and the added 1 makes up for it: content from y
    // 12 to 27 has its center at 19, so the 20 px icon starts at 19 - 10 + 1 = 10, with 10 px
    // above and below it in a 40 px row.
    parts.icon = QRect(content.left(), content.center().y() - iconColumn / 2 + 1, iconColumn, iconColumn);
    // right() is the last column inside the rectangle, one less than left plus width, hence the +
    // 1 here and in textLeft.
    parts.mark = QRect(content.right() + 1 - symbol, content.center().y() - symbol / 2 + 1, symbol, symbol);
    const int textLeft = parts.icon.right() + 1 + spacing;
    // The mark keeps its place at the trailing edge whether shown or not.
    const int textRight = parts.mark.left() - spacing;
    // In a very narrow row the mark can lie left of the text's start; the width then becomes 0
    // instead of negative.
    parts.text = QRect(textLeft, content.top(), std::max(0, textRight - textLeft), content.height());
    parts.shownText = metrics.elidedText(text, Qt::ElideRight, parts.text.width(), Qt::TextSingleLine);
    return parts;
}

const std::array<DemoClip, DemoClipList::clipCount>& DemoClipList::demoClips() {
    // Built on the first call and shared from then on. The cached layouts hold text elided from
    // these clips and would go stale if the clips could change.
    static const std::array<DemoClip, clipCount> clips = {{
        {QStringLiteral("Meeting notes from Monday"), QStringLiteral("doc.text")},
        {QStringLiteral("https://example.com/project"), QStringLiteral("link")},
        // A plain placeholder, not the prefix of any real service's keys.
        {QStringLiteral("API_KEY=ab-xxxx..."), QStringLiteral("key")},
    }};
    return clips;
}

DemoClipList::DemoClipList(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMaximumWidth(maximumListWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The mark follows the index too, so both looks move together. Because the amounts jump here, an
// animation has to write its starting amounts after this call, not before it.
void DemoClipList::setSelectedIndex(int index) {
    // Setting the same index again leaves the amounts alone, so it does not cut short an animation
    // in progress.
    if (selectedIndex_ == index) return;
    selectedIndex_ = index;
    resetAmounts();
}

void DemoClipList::setShowPasteAnimation(bool show) {
    if (showPasteAnimation_ == show) return;
    showPasteAnimation_ = show;
    resetAmounts();
}

void DemoClipList::resetAmounts() {
    for (int index = 0; index < clipCount; ++index) {
        setSelectionAmount(index, isRowHighlighted(index) ? 1.0 : 0.0);
        setMarkAmount(index, isMarkShown(index) ? 1.0 : 0.0);
    }
}

qreal DemoClipList::selectionAmount(int index) const {
    return index >= 0 && index < clipCount ? selectionAmounts_[static_cast<std::size_t>(index)] : 0.0;
}

void DemoClipList::setSelectionAmount(int index, qreal amount) {
    if (index < 0 || index >= clipCount) return;
    const auto row = static_cast<std::size_t>(index);
    selectionAmounts_[row] = amount;
    // Compares with the amount of the last requested repaint, not with the previous amount, so
    // several tiny steps add up until they show. The exact amount is already stored for whichever
    // paint comes next.
    if (!isVisibleStep(drawnSelection_[row], amount)) return;
    drawnSelection_[row] = amount;
    updateRow(index);
}

qreal DemoClipList::markAmount(int index) const {
    return index >= 0 && index < clipCount ? markAmounts_[static_cast<std::size_t>(index)] : 0.0;
}

void DemoClipList::setMarkAmount(int index, qreal amount) {
    if (index < 0 || index >= clipCount) return;
    const auto row = static_cast<std::size_t>(index);
    markAmounts_[row] = amount;
    if (!isVisibleStep(drawnMark_[row], amount)) return;
    drawnMark_[row] = amount;
    updateRow(index);
}

void DemoClipList::updateRow(int index) {
    if (index >= 0 && index < clipCount) update(rowRect(index));
}

// The cached width starts at -1, so the first call always fills the cache. The returned reference
// is to the one cached object, which a later call rewrites in place once the font or width
// differs.
const DemoClipList::RowLayouts& DemoClipList::rowLayouts() const {
    const QFont font = textFont(TextStyle::callout);
    if (rowLayouts_.width == width() && rowLayouts_.font == font) return rowLayouts_;
    const QFontMetrics metrics(font);
    rowLayouts_.font = font;
    rowLayouts_.width = width();
    rowLayouts_.rowHeight = DemoClipRow::height(metrics);
    for (int index = 0; index < clipCount; ++index) {
        // Rows stack without gaps: at 40 px each, index 2 covers y 80 to 119.
        const QRect row(0, index * rowLayouts_.rowHeight, width(), rowLayouts_.rowHeight);
        rowLayouts_.rows[static_cast<std::size_t>(index)] =
            DemoClipRow::layout(row, metrics, demoClips()[static_cast<std::size_t>(index)].text);
    }
    return rowLayouts_;
}

QRect DemoClipList::rowRect(int index) const {
    const int rowHeight = rowLayouts().rowHeight;
    return {0, index * rowHeight, width(), rowHeight};
}

QSize DemoClipList::sizeHint() const {
    // The row height depends on the font alone, so no width is needed: 16 px metrics give 3 * 40 =
    // 120.
    return {maximumListWidth, clipCount * DemoClipRow::height(QFontMetrics(textFont(TextStyle::callout)))};
}

QSize DemoClipList::minimumSizeHint() const { return {160, sizeHint().height()}; }

void DemoClipList::paintEvent(QPaintEvent* event) {
    const Theme& theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a pixel so that the 1 px border, centred on this path, stays within the
    // widget's outermost pixels.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, theme.panel);

    const RowLayouts& layouts = rowLayouts();
    painter.setFont(layouts.font);
    for (int index = 0; index < clipCount; ++index) {
        const QRect row = rowRect(index);
        // The event's rectangle bounds everything due for repainting, so a selection moving from
        // row 0 to row 2 can bring row 1 along.
        if (!event->rect().intersects(row)) continue;
        const DemoClip& clip = demoClips()[static_cast<std::size_t>(index)];
        const DemoClipRowLayout& parts = layouts.rows[static_cast<std::size_t>(index)];
        // A spring's overshoot must not reach the opacities or the colour mix. At 0.5 the tint is
        // 0.05 opaque and the bar 0.5.
        const qreal selection = std::clamp(selectionAmount(index), 0.0, 1.0);
        if (selection > 0.0) {
            painter.save();
            // The outline's part in this row only: a clip of the whole
            // outline is a mask of the whole list, made again every frame.
            QPainterPath rowArea;
            rowArea.addRect(row);
            // Keeps the tint and bar of the first and last rows inside the rounded corners; the
            // restore below lifts the clip before the symbol and text are drawn.
            painter.setClipPath(shape.intersected(rowArea));
            painter.fillRect(row, withOpacity(theme.accent, 0.1 * selection));
            painter.fillRect(QRect(row.left(), row.top(), kBarWidth, row.height()),
                             withOpacity(theme.accent, selection));
            painter.restore();
        }
        const int symbol = parts.mark.width();  // the symbols' size
        painter.drawPixmap(parts.icon.center().x() - symbol / 2 + 1, parts.icon.center().y() - symbol / 2 + 1,
                           symbolPixmap(clip.icon, mixedColor(theme.textTertiary, theme.accent, selection), symbol,
                                        devicePixelRatioF()));
        painter.setPen(theme.textPrimary);
        painter.drawText(parts.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts.shownText);
        const qreal mark = markAmount(index);
        if (mark > 0.0) {
            // The mark scales and fades in and out together.
            painter.save();
            painter.setOpacity(std::clamp(mark, 0.0, 1.0));
            // Scales about the mark's centre, so it grows in place instead of sliding away from
            // the origin. Unlike the opacity, the scale is not capped at 1: an amount of 1.1 draws
            // the mark a tenth larger at full opacity.
            painter.translate(QRectF(parts.mark).center());
            painter.scale(std::max(0.0, mark), std::max(0.0, mark));
            painter.translate(-QRectF(parts.mark).center());
            painter.drawPixmap(parts.mark.topLeft(), symbolPixmap(QStringLiteral("checkmark.circle.fill"), kSystemGreen,
                                                                  parts.mark.width(), devicePixelRatioF()));
            painter.restore();
        }
    }
    // The border comes last so that a highlighted row's tint and bar do not cover it.
    painter.setPen(QPen(theme.border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

}  // namespace kavra
