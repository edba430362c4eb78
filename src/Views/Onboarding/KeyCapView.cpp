/*
 * Measures and paints keyboard keys as raised caps, alone or grouped above a caption. The geometry
 * has one source: sizeHint(), capRects() and labelRect() all build on capSize() and
 * shadowMargins(), so the space asked for and the places painted agree. paintCap() is static and
 * draws into the painter it is given, which lets KeyInstructionView paint its caps itself instead
 * of holding child widgets. Nothing is cached; sizes are measured anew from the text on each call.
 */
#include "Views/Onboarding/KeyCapView.h"

#include "Platform/Graphemes.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/TutorialDrawing.h"
#include "Views/Theming.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kavra {

namespace {

constexpr int kLargeText = 18;
constexpr int kSmallText = 12;
constexpr int kMinimumSide = 36;
constexpr int kMinimumWideSide = 60;
constexpr int kTextInset = 8;
constexpr qreal kCapCornerRadius = 6.0;
// Equals the shadow room between two neighbours, 2 + 2 px in a row and 4 + 0 px in a column, so
// their shadows meet without overlapping. Raising the blur or the offset calls for a look at this
// value too.
constexpr int kCapSpacing = 4;
constexpr int kLabelSpacing = 12;
// The shadow: blur 2 px, 2 px down.
constexpr int kShadowBlur = 2;
constexpr int kShadowOffset = 2;

// Counts user-perceived characters, not UTF-16 units, so a symbol stored as a surrogate pair still
// counts as one. "Ctrl" counts 4 and gets the small font and the 60 px minimum.
bool isLongKey(const QString& key) { return graphemeCount(key) >= 3; }

}  // namespace

// With the fixed policy a layout keeps the widget at sizeHint(), so capRect() comes out at exactly
// capSize().
KeyCapView::KeyCapView(QString key, QWidget* parent) : QWidget(parent), key_(std::move(key)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont KeyCapView::keyFont(const QString& key) {
    // The rounded design is the default font here.
    QFont font = QGuiApplication::font();
    font.setPixelSize(isLongKey(key) ? kSmallText : kLargeText);
    font.setWeight(QFont::Medium);
    return font;
}

// Measures with the same font paintCap() draws with. A long key whose text is 30 px wide needs 30
// + 16 = 46 px and gets the minimum of 60; one of 50 px gets 66. In height the inset counts once
// for both sides together, 4 px each.
QSize KeyCapView::capSize(const QString& key) {
    const QFontMetrics metrics(keyFont(key));
    const int minimumWidth = isLongKey(key) ? kMinimumWideSide : kMinimumSide;
    return {std::max(minimumWidth, metrics.horizontalAdvance(key) + 2 * kTextInset),
            std::max(kMinimumSide, metrics.height() + kTextInset)};
}

// The blur reaches 2 px out on each side, then the offset moves the shadow down by 2. That leaves
// 2 - 2 = 0 px above the cap and 2 + 2 = 4 px below it.
QMargins KeyCapView::shadowMargins() {
    return {kShadowBlur, std::max(0, kShadowBlur - kShadowOffset), kShadowBlur, kShadowBlur + kShadowOffset};
}

// Saves and restores the painter, since KeyInstructionView passes one painter through several caps
// and goes on to draw its caption with it.
void KeyCapView::paintCap(QPainter& painter, const QRect& cap, const QString& key, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow from a few widening, fading outlines.
    const QRectF shadowBase = QRectF(cap).translated(0, kShadowOffset);
    painter.setPen(Qt::NoPen);
    // Three passes, from 2 px out down to 0, each with a third of the 0.3 opacity. They lie on top
    // of each other, so the shadow is darkest at the cap and fades to a single pass at its rim.
    for (int ring = kShadowBlur; ring >= 0; --ring) {
        painter.setBrush(withOpacity(theme.shadow, 0.3 / (kShadowBlur + 1)));
        // The radius grows with the ring, which keeps the rounded corners of the passes
        // concentric.
        painter.drawRoundedRect(shadowBase.adjusted(-ring, -ring, ring, ring), kCapCornerRadius + ring,
                                kCapCornerRadius + ring);
    }
    QPainterPath shape;
    // Half a pixel in, so that the 1 px border falls on whole pixels and stays within the cap.
    shape.addRoundedRect(QRectF(cap).adjusted(0.5, 0.5, -0.5, -0.5), kCapCornerRadius, kCapCornerRadius);
    QLinearGradient fill(cap.topLeft(), cap.bottomLeft());
    fill.setColorAt(0, theme.panel);
    fill.setColorAt(1, theme.surface);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(theme.border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.setFont(keyFont(key));
    painter.setPen(theme.textPrimary);
    painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, key);
    painter.restore();
}

// Adds the same margins that capRect() takes away; the two must stay in step.
QSize KeyCapView::sizeHint() const { return capSize(key_).grownBy(shadowMargins()); }

void KeyCapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCap(painter, capRect(), key_, themeOf(this));
}

KeyInstructionView::KeyInstructionView(QStringList keys, QString label, Arrangement arrangement, QWidget* parent)
    : QWidget(parent), keys_(std::move(keys)), label_(std::move(label)), arrangement_(arrangement) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The caps' bounding size without shadows: along the arrangement the sizes add up, across it the
// largest counts. Two 36 px caps in a row give 36 + 36 + 4 = 76 px.
QSize KeyInstructionView::capsSize() const {
    QSize total(0, 0);
    for (const QString& key : keys_) {
        const QSize cap = KeyCapView::capSize(key);
        if (arrangement_ == Arrangement::vertical)
            total = {std::max(total.width(), cap.width()), total.height() + cap.height()};
        else
            total = {total.width() + cap.width(), std::max(total.height(), cap.height())};
    }
    // The floor of 0 keeps an empty key list from yielding a gap of -4 px.
    const int gaps = std::max<int>(0, static_cast<int>(keys_.size()) - 1) * kCapSpacing;
    return arrangement_ == Arrangement::vertical ? total + QSize(0, gaps) : total + QSize(gaps, 0);
}

// Returns one rectangle per key in the order of keys_, which paintEvent() relies on when it uses
// one index for both. The block is centred in the width, as a long caption can make the widget
// wider than its caps.
std::vector<QRect> KeyInstructionView::capRects() const {
    const QSize caps = capsSize();
    const QMargins shadow = KeyCapView::shadowMargins();
    const int left = (width() - caps.width()) / 2;
    std::vector<QRect> rects;
    int x = left;
    int y = shadow.top();
    for (const QString& key : keys_) {
        const QSize cap = KeyCapView::capSize(key);
        if (arrangement_ == Arrangement::vertical) {
            rects.emplace_back(QPoint((width() - cap.width()) / 2, y), cap);
            y += cap.height() + kCapSpacing;
        } else {
            // A cap lower than the tallest one is centred on the row.
            rects.emplace_back(QPoint(x, shadow.top() + (caps.height() - cap.height()) / 2), cap);
            x += cap.width() + kCapSpacing;
        }
    }
    return rects;
}

QRect KeyInstructionView::labelRect() const {
    const QFontMetrics metrics(textFont(TextStyle::caption));
    const int top = KeyCapView::shadowMargins().top() + capsSize().height() + kLabelSpacing;
    return {0, top, width(), metrics.height()};
}

// Must agree with labelRect(). For caps 36 px high the grown height is 40; less the 4 px at the
// bottom and plus the spacing of 12 that makes 48, the very top labelRect() computes.
QSize KeyInstructionView::sizeHint() const {
    const QSize caps = capsSize().grownBy(KeyCapView::shadowMargins());
    const QFontMetrics metrics(textFont(TextStyle::caption));
    const int labelWidth = metrics.horizontalAdvance(label_);
    // The shadow's room below the caps is part of the gap to the caption.
    return {std::max(caps.width(), labelWidth),
            caps.height() - KeyCapView::shadowMargins().bottom() + kLabelSpacing + metrics.height()};
}

void KeyInstructionView::paintEvent(QPaintEvent*) {
    const Theme& theme = themeOf(this);
    QPainter painter(this);
    const std::vector<QRect> caps = capRects();
    for (std::size_t index = 0; index < caps.size(); ++index)
        KeyCapView::paintCap(painter, caps[index], keys_[static_cast<qsizetype>(index)], theme);
    painter.setFont(textFont(TextStyle::caption));
    painter.setPen(theme.textSecondary);
    painter.drawText(labelRect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, label_);
}

}  // namespace kavra
