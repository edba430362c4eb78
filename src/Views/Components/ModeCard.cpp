/*
 * Draws and animates one clickable card. The constructor lays out a symbol and two text labels,
 * and paintEvent fills the rounded panel and strokes its border beneath them. Enter and leave
 * events go through setHovered, which restarts one reused animation; each of its steps writes
 * borderColor_ and asks for a repaint, so painting just reads that field. Clicks are detected by
 * QAbstractButton and run the action given to the constructor.
 */
#include "Views/Components/ModeCard.h"

#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextLabel.h"

#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kavra {

namespace {

constexpr int kSymbolPoints = 48;
constexpr qreal kModeCardCornerRadius = 16.0;
constexpr qreal kBorderWidth = 1.5;

}  // namespace

ModeCard::ModeCard(ModeCardContent content, std::function<void()> action, Theme theme, QWidget* parent)
    : QAbstractButton(parent), content_(std::move(content)), theme_(std::move(theme)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(content_.title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // setHovered animates from whatever borderColor_ holds, so the resting colour must be in place
    // before the first paint and the first hover.
    borderColor_ = theme_.border;

    auto* symbol = new QLabel(this);
    // Mouse events pass through the symbol to the card, so a press on it presses the button.
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(symbolPixmap(content_.icon, content_.color, kSymbolPoints, devicePixelRatioF()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(symbol);
    for (QLabel* text : {makeTextLabel(content_.title, 17, QFont::Bold, theme_.textPrimary, this),
                         makeTextLabel(content_.description, 12, QFont::Normal, theme_.textSecondary, this)}) {
        // Clicks on the texts belong to the card.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(text);
    }

    auto* shadow = new QGraphicsDropShadowEffect(this);
    QColor shadowTint = theme_.shadow;
    shadowTint.setAlphaF(0.2);
    shadow->setColor(shadowTint);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 5);
    setGraphicsEffect(shadow);

    borderAnimation_ = new QVariantAnimation(this);
    borderAnimation_->setDuration(hoverAnimationMilliseconds);
    borderAnimation_->setEasingCurve(motion::easeInOutCurve());
    connect(borderAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        borderColor_ = value.value<QColor>();
        update();
    });
    // The last step lands on the exact colour, not on an interpolation of it.
    connect(borderAnimation_, &QVariantAnimation::finished, this, [this] {
        borderColor_ = borderAnimation_->endValue().value<QColor>();
        update();
    });
    // One action per click, whichever way the click came.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function would throw, so a card without an action ignores the
        // click.
        if (action) action();
    });
}

// The width is at least 220 and the height is the layout's own: a hint of 180 x 200 becomes 220 x
// 200.
QSize ModeCard::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(220, 0)); }

void ModeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path. The inset of half the border width, 0.75 on each side, keeps
    // the outer half of the stroke from being cut off at the widget's edge.
    const QRectF box =
        QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kModeCardCornerRadius, kModeCardCornerRadius);
    painter.fillPath(shape, theme_.panel);
    painter.setPen(QPen(borderColor_, kBorderWidth));
    painter.drawPath(shape);
}

void ModeCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void ModeCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void ModeCard::setHovered(bool hovered) {
    if (isHovered_ == hovered) return;
    isHovered_ = hovered;
    borderAnimation_->stop();
    // Starting from the colour drawn now lets a pointer that leaves halfway through the fade turn
    // it back without a jump.
    borderAnimation_->setStartValue(borderColor_);
    borderAnimation_->setEndValue(hovered ? theme_.accent : theme_.border);
    borderAnimation_->start();
}

}  // namespace kavra
