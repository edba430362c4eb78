/*
 * Paints a card with an icon in a round badge beside a title and a word-wrapped description, and
 * blends its outline, badge and icon towards the accent colour by a highlight amount. The card's
 * height follows from its width, because the description wraps; textExtent measures the texts and
 * keeps the last result for both sizing and painting. A change of highlight invalidates only the
 * outline and badge, and paintEvent then skips the texts if the repainted region misses them.
 * Whatever the highlight comes to alter must therefore also be covered by highlightRegion.
 */
#include "Views/Onboarding/FeatureCard.h"

#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/TutorialDrawing.h"
#include "Views/Theming.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <algorithm>

namespace kavra {

namespace {

constexpr int kPadding = 16;
constexpr int kCardSpacing = 16;
constexpr int kBadge = 50;
constexpr int kIcon = 22;
constexpr int kTextSpacing = 4;
constexpr qreal kCardCornerRadius = 12.0;
constexpr int kPreferredWidth = 450;

}  // namespace

FeatureCard::FeatureCard(FeatureCardContent content, QWidget* parent) : QWidget(parent), content_(std::move(content)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this flag a layout would not ask heightForWidth, and a narrow card could be too
    // short for its wrapped description.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Jumps straight to the end value. An animation calls setHighlightAmount afterwards, frame by
// frame; repeating the current state returns early and leaves such an animation alone.
void FeatureCard::setHighlighted(bool highlighted) {
    if (isHighlighted_ == highlighted) return;
    isHighlighted_ = highlighted;
    setHighlightAmount(highlighted ? 1.0 : 0.0);
}

void FeatureCard::setHighlightAmount(qreal amount) {
    highlightAmount_ = amount;
    // Measured from the last requested repaint, so steps too small to see accumulate instead of
    // being lost.
    if (!isVisibleStep(drawnAmount_, amount)) return;
    drawnAmount_ = amount;
    update(highlightRegion());
}

QRegion FeatureCard::highlightRegion() const {
    // The look moves the outline and the badge only; the texts and the panel
    // between stay as drawn. The outline is at most 1 + a spring's overshoot
    // wide, inside the card, and follows the corners' curve inwards.
    constexpr int band = 4;
    constexpr int corner = int(kCardCornerRadius) + 1;
    const QRect whole = rect();
    // The whole card minus its inside leaves a 4 px frame, which holds the outline's 2 px at full
    // highlight with room for overshoot.
    QRegion region = QRegion(whole).subtracted(QRegion(whole.adjusted(band, band, -band, -band)));
    region += QRect(whole.topLeft(), QSize(corner, corner));
    // right() is the last column inside the rectangle, hence the + 1: in a 450 px card the 13 px
    // square covers x 437 to 449.
    region += QRect(whole.right() - corner + 1, whole.top(), corner, corner);
    region += QRect(whole.left(), whole.bottom() - corner + 1, corner, corner);
    region += QRect(whole.right() - corner + 1, whole.bottom() - corner + 1, corner, corner);
    // The badge can start on a half pixel, as (101 - 50) / 2 = 25.5 does, so its rectangle is
    // rounded outwards, then widened by 1 px for the antialiased edge.
    region += badgeRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    return region;
}

QRectF FeatureCard::badgeRect() const { return {kPadding, (height() - kBadge) / 2.0, kBadge, kBadge}; }

// Takes the width of the whole card: 450 - 32 - 50 - 16 leaves 352 for the texts. At least 1 is
// returned, so wrapping never gets a zero or negative width.
int FeatureCard::textWidth(int width) const { return std::max(1, width - 2 * kPadding - kBadge - kCardSpacing); }

// The texts are not part of the cache key, so code that changes content_ after a measurement would
// have to reset measured_. Only one width is kept: a call for another width overwrites the object
// an earlier reference points to.
const FeatureCard::TextExtent& FeatureCard::textExtent(int width) const {
    // Asked at every paint, and a highlight's spring paints the card each
    // frame: the texts are laid out again only for another width or font.
    const QFont title = textFont(TextStyle::headline);
    const QFont description = textFont(TextStyle::callout);
    if (width == measured_.width && title == measured_.titleFont && description == measured_.descriptionFont)
        return measured_;
    // The 10000 is just ample height; the width is what makes the description wrap.
    const QRect wrapped = QFontMetrics(description).boundingRect(QRect(0, 0, textWidth(width), 10000),
                                                                 Qt::TextWordWrap, content_.description);
    measured_ = {.width = width,
                 .titleFont = title,
                 .descriptionFont = description,
                 .descriptionHeight = wrapped.height(),
                 .widest = std::max(wrapped.right() + 1, QFontMetrics(title).horizontalAdvance(content_.title))};
    return measured_;
}

int FeatureCard::descriptionHeight(int width) const { return textExtent(width).descriptionHeight; }

// With a 20 px title and a 32 px description the texts take 20 + 4 + 32 = 56, giving 88 with
// padding. A 16 px description gives 40, less than the badge, so the card stays at 50 + 32 = 82.
int FeatureCard::heightForWidth(int width) const {
    const QFontMetrics title(textFont(TextStyle::headline));
    const int texts = title.height() + kTextSpacing + descriptionHeight(width);
    return std::max(kBadge, texts) + 2 * kPadding;
}

QSize FeatureCard::sizeHint() const { return {kPreferredWidth, heightForWidth(kPreferredWidth)}; }

// Leaves 80 px for the texts; the height is the least that heightForWidth can return.
QSize FeatureCard::minimumSizeHint() const { return {2 * kPadding + kBadge + kCardSpacing + 80, kBadge + 2 * kPadding}; }

void FeatureCard::paintEvent(QPaintEvent* event) {
    const Theme& theme = themeOf(this);
    // Not clamped, so a spring can carry it past either end; the line width below is held to at
    // least 1 px.
    const qreal amount = highlightAmount_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The outline is drawn inside the card, so a wider one is not clipped.
    const qreal lineWidth = std::max(1.0, 1.0 + amount);
    const QRectF outer = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, kCardCornerRadius, kCardCornerRadius);
    painter.fillPath(shape, theme.panel);
    // The pen is centred on its path, so an inset of half its width puts the outer edge on the
    // card's edge. A 2 px line is inset by 1 and given radius 11, which brings its outer curve
    // back to 12.
    const QRectF stroke = outer.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath outline;
    outline.addRoundedRect(stroke, kCardCornerRadius - lineWidth / 2, kCardCornerRadius - lineWidth / 2);
    painter.setPen(
        QPen(mixedColor(theme.border, theme.accent, amount), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(outline);

    const QRectF badge = badgeRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(mixedColor(theme.surface, withOpacity(theme.accent, 0.15), amount));
    painter.drawEllipse(badge);
    const QColor iconTint = mixedColor(theme.textSecondary, theme.accent, amount);
    const QPixmap icon = symbolPixmap(content_.icon, iconTint, kIcon, devicePixelRatioF());
    painter.drawPixmap(QPointF(badge.center().x() - kIcon / 2.0, badge.center().y() - kIcon / 2.0), icon);

    const QFont titleFont = textFont(TextStyle::headline);
    const QFont descriptionFont = textFont(TextStyle::callout);
    const int textX = kPadding + kBadge + kCardSpacing;
    // From here on, width is the text column's and this->width() the card's. descriptionHeight and
    // textExtent expect the card's width and subtract the padding and badge themselves.
    const int width = textWidth(this->width());
    const int titleHeight = QFontMetrics(titleFont).height();
    const int description = descriptionHeight(this->width());
    // Centres title and description as one block, so a single-line description sits level with the
    // badge.
    int y = (height() - (titleHeight + kTextSpacing + description)) / 2;
    // A highlight's frame repaints the outline and the badge alone: the texts'
    // layout is skipped when none of them falls in what is repainted.
    const QRect texts(textX, y, std::max(width, textExtent(this->width()).widest), titleHeight + kTextSpacing + description);
    // Tests the region, not its bounding rectangle: the outline's frame alone bounds the whole
    // card, so a rectangle would meet the texts every time. The 2 px margin allows for glyphs
    // reaching slightly beyond their box.
    if (!event->region().intersects(texts.adjusted(-2, -2, 2, 2))) return;
    painter.setFont(titleFont);
    painter.setPen(theme.textPrimary);
    painter.drawText(QRect(textX, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     content_.title);
    y += titleHeight + kTextSpacing;
    painter.setFont(descriptionFont);
    painter.setPen(theme.textSecondary);
    painter.drawText(QRect(textX, y, width, description), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     content_.description);
}

}  // namespace kavra
