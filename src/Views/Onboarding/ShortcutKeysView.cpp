/*
 * Shows a shortcut as painted key caps, or a prompt while a new one is recorded. setShortcut and
 * setRecording store the new state and call rebuild, which deletes the old caps and makes new
 * ones. When a clock is set and the view is visible, setRecording first renders the old row into a
 * picture, then lets the Animator drive applySwap, which fades the new row in and the picture out.
 * Without these the change shows at once.
 */
#include "Views/Onboarding/ShortcutKeysView.h"

#include "Models/LanguageManager.h"
#include "Platform/Graphemes.h"
#include "Views/Components/Animation.h"
#include "Views/Components/FadingPicture.h"
#include "Views/Components/Motion.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <iterator>
#include <utility>

namespace kavra {
namespace {

constexpr qreal kCapCornerRadius = 8.0;
constexpr int kCapTextPadding = 16;
// Room around the cap for its shadow: blur 3, two points down.
constexpr int kShadowBlur = 3;
constexpr int kShadowOffset = 2;
// The bottom gets 3 + 2 = 5 points and the other sides 3, so a cap of 44 by 44 makes a widget of
// 50 by 52.
const QMargins kShadowRoom{kShadowBlur, kShadowBlur, kShadowBlur, kShadowBlur + kShadowOffset};

}  // namespace

// The form depends on graphemes, not on QChars, so a symbol stored as several code units still
// counts as one key. Its initialiser reads key_, which must therefore stay declared before form_.
ShortcutKeyView::ShortcutKeyView(QString key, QWidget* parent)
    : QWidget(parent), key_(std::move(key)), form_(graphemeCount(key_) >= 2 ? Form::wide : Form::square) {
    setObjectName(QStringLiteral("ShortcutKey_") + key_);
    setAccessibleName(key_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int ShortcutKeyView::keyPixelSize() const { return form_ == Form::wide ? 16 : 24; }

QFont ShortcutKeyView::keyFont() const {
    QFont font = systemFont(13, QFont::DemiBold);
    // The pixel size replaces the 13 passed to systemFont above.
    font.setPixelSize(keyPixelSize());
    return font;
}

// The text plus 16 points of padding sets the width, but never below the form's minimum. In the
// wide form a text 38 wide gives 54 and is raised to 60, while one 50 wide gives 66.
QSize ShortcutKeyView::capSize() const {
    const int textWidth = QFontMetrics(keyFont()).horizontalAdvance(key_) + kCapTextPadding;
    const int minimumWidth = form_ == Form::wide ? minimumWideWidth : minimumSquareWidth;
    return {std::max(minimumWidth, textWidth), minimumCapHeight};
}

QRect ShortcutKeyView::capRect() const { return QRect(QPoint(kShadowRoom.left(), kShadowRoom.top()), capSize()); }

QSize ShortcutKeyView::sizeHint() const { return capSize().grownBy(kShadowRoom); }

void ShortcutKeyView::paintEvent(QPaintEvent*) {
    const Theme& theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cap = capRect();

    // A soft shadow: a few widening, fainter outlines of the cap, two down.
    QColor shadow = theme.shadow;
    // Goes from the widest ring to the narrowest, with alphas of 0.075, 0.15 and 0.225. Each is a
    // filled shape, so they add up and the shadow darkens towards the cap.
    for (int ring = kShadowBlur; ring >= 1; --ring) {
        shadow.setAlphaF(0.3 / (kShadowBlur + 1) * (kShadowBlur + 1 - ring));
        QPainterPath blur;
        blur.addRoundedRect(cap.translated(0, kShadowOffset).adjusted(-ring, -ring, ring, ring),
                            kCapCornerRadius + ring, kCapCornerRadius + ring);
        painter.fillPath(blur, shadow);
    }

    QPainterPath shape;
    shape.addRoundedRect(cap, kCapCornerRadius, kCapCornerRadius);
    QLinearGradient fill(cap.topLeft(), cap.bottomLeft());
    fill.setColorAt(0, theme.surface);
    fill.setColorAt(1, theme.panel);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(theme.border, 1));
    painter.drawPath(shape);

    painter.setFont(keyFont());
    painter.setPen(theme.textPrimary);
    painter.drawText(cap, Qt::AlignCenter, key_);
}

bool ShortcutKeyView::event(QEvent* event) {
    // A repaint is enough, because paintEvent looks the theme up each time and the cap's size does
    // not depend on it.
    if (event->type() == ThemeChangeEvent::eventType()) update();
    return QWidget::event(event);
}

ShortcutKeysView::ShortcutKeysView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ShortcutKeysView"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    row_->setAlignment(Qt::AlignCenter);
    prompt_ = new QLabel(localized(QStringLiteral("Press keys...")), this);
    prompt_->setContentsMargins(16, 8, 16, 8);
    prompt_->setFont(textFont(TextStyle::title2));
    prompt_->hide();
    row_->addWidget(prompt_);
    // The overlay is not added to the row, so its geometry is set by hand in setRecording and
    // resizeEvent.
    leaving_ = new FadingPicture(this);
    restyle();
    rebuild();
}

// Defined here because the header only forward-declares Animator, and unique_ptr needs the full
// type to delete it.
ShortcutKeysView::~ShortcutKeysView() = default;

void ShortcutKeysView::setAnimationClock(TimerSource* timers) {
    // A swap under way is ended before its Animator is replaced, or the new row could stay half
    // faded.
    if (swap_) swap_->finishAll();
    swap_ = timers ? std::make_unique<Animator>(*timers, this) : nullptr;
}

bool ShortcutKeysView::isSwapping() const { return swap_ && swap_->isAnimating(); }

// An equal shortcut keeps the present caps. While recording, rebuild makes no caps, so the new
// shortcut appears once recording ends.
void ShortcutKeysView::setShortcut(const SidebarShortcut& shortcut) {
    if (shortcut == shortcut_) return;
    shortcut_ = shortcut;
    rebuild();
}

void ShortcutKeysView::setRecording(bool isRecording) {
    if (isRecording == isRecording_) return;
    const bool animated = swap_ && isVisible();
    QPixmap before;
    // The picture must be taken before rebuild, which deletes the caps it shows.
    if (animated) {
        // What shows now, a swap still under way included: the new swap starts from it.
        before = QPixmap(size() * devicePixelRatioF());
        // The pixmap is sized in device pixels. At a ratio of 2 a view of 300 by 52 gets 600 by
        // 104 pixels, and this makes them draw as 300 by 52 again.
        before.setDevicePixelRatio(devicePixelRatioF());
        before.fill(Qt::transparent);
        // DrawChildren alone leaves out the view's background, so the picture holds just the caps,
        // prompt and overlay on transparency.
        render(&before, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    isRecording_ = isRecording;
    rebuild();
    if (!animated) {
        if (swap_) swap_->finishAll();
        return;
    }
    leaving_->picture = std::move(before);
    leaving_->setGeometry(rect());
    leaving_->show();
    // The caps rebuild has just made are newer children and would otherwise lie above the picture.
    leaving_->raise();
    swap_->play(this, motion::keyCapsSwap(), 0.0, 1.0, [this](double progress) { applySwap(progress); });
}

void ShortcutKeysView::applySwap(double progress) {
    swapProgress_ = progress;
    const bool atRest = progress >= 1.0;
    QList<QWidget*> arriving;
    // Either the prompt or the caps arrive, never both, as rebuild leaves caps_ empty while
    // recording.
    if (isRecording_) arriving << prompt_;
    for (ShortcutKeyView* cap : std::as_const(caps_)) arriving << cap;
    for (QWidget* widget : std::as_const(arriving)) {
        if (atRest) {
            // Removing the effect also deletes it, so a row at rest is painted directly.
            widget->setGraphicsEffect(nullptr);
            continue;
        }
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        // Made on demand, since caps replaced by setShortcut during a swap come without one.
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(effect);
        }
        effect->setOpacity(std::clamp(progress, 0.0, 1.0));
    }
    // When recording ends in mid-swap the prompt keeps its opacity effect but is no longer among
    // the arriving widgets, so it is cleared here.
    if (atRest) prompt_->setGraphicsEffect(nullptr);
    leaving_->opacity = 1.0 - progress;
    leaving_->setVisible(!atRest);
    if (atRest) leaving_->picture = {};
    leaving_->update();
}

void ShortcutKeysView::hideEvent(QHideEvent* event) {
    // Off screen a swap has nothing to show: it ends at its new look.
    if (swap_) swap_->finishAll();
    QWidget::hideEvent(event);
}

void ShortcutKeysView::resizeEvent(QResizeEvent* event) {
    leaving_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

// Skipping empty parts means that no modifiers, or a trailing '+', leaves no blank cap.
QStringList ShortcutKeysView::shortcutParts(const SidebarShortcut& shortcut) {
    QStringList parts =
        SidebarShortcut::modifierSymbols(shortcut.modifiersRawValue).split(QLatin1Char('+'), Qt::SkipEmptyParts);
    parts << keyLabel(shortcut.keyCode);
    return parts;
}

QString ShortcutKeysView::keyLabel(std::uint32_t keyCode) {
    // Tab, the deletes, Escape and the arrows: named by the status line, shown
    // by their code on a cap.
    static constexpr std::uint32_t kCodeOnly[] = {48, 51, 53, 117, 123, 124, 125, 126};
    // Code 48 becomes "0x30" and 126 becomes "0x7E". The prefix is added after toUpper, so its x
    // stays small.
    if (std::ranges::find(kCodeOnly, keyCode) != std::end(kCodeOnly))
        return QStringLiteral("0x") + QString::number(keyCode, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return SidebarShortcut::keyLabel(keyCode);
}

QList<ShortcutKeyView*> ShortcutKeysView::caps() const { return caps_; }

// The caps are deleted at once, so pointers obtained earlier from caps() are invalid after this
// call.
void ShortcutKeysView::rebuild() {
    for (ShortcutKeyView* cap : std::as_const(caps_)) delete cap;
    caps_.clear();
    prompt_->setVisible(isRecording_);
    if (isRecording_) return;
    for (const QString& part : shortcutParts(shortcut_)) {
        auto* cap = new ShortcutKeyView(part, this);
        row_->addWidget(cap);
        caps_ << cap;
    }
}

// Recolours the prompt alone; the caps handle the theme change in their own event().
void ShortcutKeysView::restyle() {
    QPalette palette = prompt_->palette();
    palette.setColor(QPalette::WindowText, themeOf(this).accent);
    prompt_->setPalette(palette);
}

bool ShortcutKeysView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QWidget::event(event);
}

}  // namespace kavra
