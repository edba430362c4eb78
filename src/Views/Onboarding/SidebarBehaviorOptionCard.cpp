/*
 * A clickable option card with an icon badge, a title, a wrapping description and a mark that
 * shows whether it is selected. The labels hold the content in a layout, and paintEvent draws the
 * card, the badge's circle and the outline beneath them. setSelected and setTheme store their
 * value and call restyle, which renews what the labels show. A click runs the given action and
 * leaves the selection alone, so the owner must call setSelected.
 */
#include "Views/Onboarding/SidebarBehaviorOptionCard.h"

#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/OnboardingPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kavra {
namespace {

constexpr int kBadgeSize = 48;
constexpr int kBadgeSymbolSize = 22;
constexpr int kMarkSize = 24;
constexpr qreal kOptionCardCornerRadius = 16;

// The selected look uses this fixed blue under every theme; the unselected colours come from
// theme_.
QColor systemBlue() { return QColor(0x00, 0x7A, 0xFF); }

}  // namespace

// The card keeps its own copy of the theme, so a later theme change reaches it only through
// setTheme.
SidebarBehaviorOptionCard::SidebarBehaviorOptionCard(QString title, QString description, QString icon, bool isSelected,
                                                     Theme theme, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), isSelected_(isSelected), theme_(std::move(theme)) {
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(description);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    badge_ = new QLabel(this);
    badge_->setFixedSize(kBadgeSize, kBadgeSize);
    badge_->setAlignment(Qt::AlignCenter);
    row->addWidget(badge_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    title_ = new QLabel(title, this);
    title_->setFont(textFont(TextStyle::headline));
    description_ = new QLabel(description, this);
    description_->setFont(textFont(TextStyle::callout));
    description_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(description_);
    row->addLayout(texts, 1);

    mark_ = new QLabel(this);
    mark_->setFixedSize(kMarkSize, kMarkSize);
    row->addWidget(mark_);
    // Clicks anywhere on the card belong to it.
    for (QLabel* label : {badge_, title_, description_, mark_}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A button's children would draw in its ButtonText role.
        label->setForegroundRole(QPalette::WindowText);
    }

    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // An empty action is allowed; calling an empty std::function would throw.
        if (action) action();
    });
    // Comes last, as it needs the labels made above.
    restyle();
}

void SidebarBehaviorOptionCard::setSelected(bool isSelected) {
    if (isSelected == isSelected_) return;
    isSelected_ = isSelected;
    restyle();
}

void SidebarBehaviorOptionCard::setTheme(const Theme& theme) {
    theme_ = theme;
    restyle();
}

QSize SidebarBehaviorOptionCard::sizeHint() const { return layout()->sizeHint(); }
QSize SidebarBehaviorOptionCard::minimumSizeHint() const { return layout()->minimumSize(); }
// The description wraps, so a narrower card may need more lines and thus more height.
int SidebarBehaviorOptionCard::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// The symbols are pixmaps with their colour drawn in, so each change of selection or theme has to
// make them again.
void SidebarBehaviorOptionCard::restyle() {
    const QColor symbolColor = isSelected_ ? systemBlue() : theme_.textSecondary;
    const qreal ratio = devicePixelRatioF();
    badge_->setPixmap(symbolPixmap(icon_, symbolColor, kBadgeSymbolSize, ratio));
    mark_->setPixmap(isSelected_ ? symbolPixmap(QStringLiteral("checkmark.circle.fill"), systemBlue(), kMarkSize, ratio)
                                 : symbolPixmap(QStringLiteral("circle"), theme_.border, kMarkSize, ratio));
    setLabelColor(title_, theme_.textPrimary);
    setLabelColor(description_, theme_.textSecondary);
    update();
}

void SidebarBehaviorOptionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal lineWidth = isSelected_ ? 2 : 1;
    // Insetting by half the line width, 1 point when selected and 0.5 otherwise, keeps the whole
    // outline inside the widget.
    const QRectF box = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kOptionCardCornerRadius, kOptionCardCornerRadius);
    painter.fillPath(shape, theme_.panel);

    QColor circle = isSelected_ ? systemBlue() : theme_.surface;
    // Only the circle is faded to a tint; the outline and the symbol keep the full blue.
    if (isSelected_) circle.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    // Drawn at the badge label's place. Children paint after their parent, so the symbol lands on
    // top of the circle.
    painter.drawEllipse(badge_->geometry());

    // Without clearing the brush, drawPath would fill the card with the circle's colour.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(isSelected_ ? systemBlue() : theme_.border, lineWidth));
    painter.drawPath(shape);
}

}  // namespace kavra
