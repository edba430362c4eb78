/*
 * Ties a page's timers and animations to its time on screen and draws its groups fading, moving
 * and scaling into place. The show event leads to pageAppeared, where a subclass starts its work;
 * the hide event cancels timers, lands animations and only then calls pageDisappeared. An entrance
 * goes from prepareEntrance, which makes the group transparent, through playEntrance and the
 * animator to applyEntrance, which updates the group's MotionEffect until it rests. The free
 * functions at the end make the fonts, gradient symbols, labels and header that pages share.
 */
#include "Views/Onboarding/OnboardingPage.h"

#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kavra {

MotionEffect::MotionEffect(QObject* parent) : QGraphicsEffect(parent) {}

void MotionEffect::setMotion(double opacity, QPointF offset, double scale) {
    // A spring may pass its target, so opacity is clamped before the comparison, while offset and
    // scale keep the overshoot.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_ && offset == offset_ && scale == scale_) return;
    opacity_ = opacity;
    offset_ = offset;
    scale_ = scale;
    // The area depends on the offset and scale just stored, so it is announced anew before the
    // repaint; otherwise the moved picture could be clipped to the old area.
    updateBoundingRect();
    update();
}

// Grows each side by a tenth of the size, plus any scale above 1 and the offset. A 200 by 100
// group at scale 1.0, moved 20 down, gets 20 px more left and right and 10 + 20 = 30 px more above
// and below.
QRectF MotionEffect::boundingRectFor(const QRectF& sourceRect) const {
    // Room for the move and for a spring's overshoot of the scale.
    const double grow = std::max(0.0, scale_ - 1.0) + 0.1;
    return sourceRect.adjusted(
        -sourceRect.width() * grow - std::abs(offset_.x()), -sourceRect.height() * grow - std::abs(offset_.y()),
        sourceRect.width() * grow + std::abs(offset_.x()), sourceRect.height() * grow + std::abs(offset_.y()));
}

void MotionEffect::draw(QPainter* painter) {
    if (opacity_ <= 0.0 || sourceBoundingRect(Qt::LogicalCoordinates).isEmpty()) return;
    QPoint origin;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The three transforms put a point p at centre + offset + scale * (p - centre), so scaling
    // leaves the centre in place and does not multiply the offset.
    painter->translate(centre + offset_);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(origin, picture);
    painter->restore();
}

void applyMotion(QWidget* widget, double progress, QPointF offset, double scale) {
    // Tests for exactly 1 because a spring's overshoot, say 1.03, is still moving and needs the
    // effect. Passing null makes Qt delete the old effect, so no pointer to it may be kept.
    if (progress == 1.0) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<MotionEffect*>(widget->graphicsEffect());
    if (!effect) {
        // The widget takes ownership of the effect.
        effect = new MotionEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setMotion(progress, offset, scale);
}

// Copies the environment, so the caller's struct may go, but the objects it refers to must outlive
// the page.
OnboardingPage::OnboardingPage(const OnboardingPageEnvironment& environment, const QString& viewTypeName,
                               QWidget* parent)
    : QWidget(parent), environment_(environment), animator_(environment.timers, this) {
    setObjectName(viewTypeName);
}

// The subclass's members are already destroyed here, so animations are stopped, not finished: a
// final callback could touch them.
OnboardingPage::~OnboardingPage() {
    cancelTimers();
    animator_.stopAll();
}

// All running animations together count as one: two pending shots, one repeating timer and three
// animations give 4.
int OnboardingPage::pendingTimerCount() const {
    const auto shots =
        std::count_if(timers_.begin(), timers_.end(), [](const TimerHandle& t) { return t.isPending(); });
    const auto repeating =
        std::count_if(repeating_.begin(), repeating_.end(), [](const RepeatingTimer& t) { return t.isPending(); });
    return static_cast<int>(shots + repeating) + (animator_.isAnimating() ? 1 : 0);
}

TimerHandle OnboardingPage::after(std::chrono::milliseconds delay, std::function<void()> callback) {
    // Drops ended handles on each call, so a page that keeps starting timers does not grow the
    // list without bound.
    std::erase_if(timers_, [](const TimerHandle& t) { return !t.isPending(); });
    TimerHandle handle = environment_.timers.singleShot(delay, this, std::move(callback));
    timers_.push_back(handle);
    return handle;
}

RepeatingTimer OnboardingPage::every(std::chrono::milliseconds interval, std::function<void()> callback) {
    std::erase_if(repeating_, [](const RepeatingTimer& t) { return !t.isPending(); });
    RepeatingTimer timer = RepeatingTimer::start(environment_.timers, interval, this, std::move(callback));
    repeating_.push_back(timer);
    return timer;
}

void OnboardingPage::animate(const void* key, AnimationCurve curve, double from, double to,
                             std::function<void(double)> apply) {
    animator_.play(key, curve, from, to, std::move(apply));
}

// Preparing a group again clears its entered flag, so it can enter once more.
void OnboardingPage::prepareEntrance(QWidget* group, Entrance entrance) {
    entrances_[group] = {.entrance = entrance, .entered = false};
    applyEntrance(group, entrance, 0.0);
}

void OnboardingPage::playEntrance(QWidget* group, AnimationCurve curve) {
    auto found = entrances_.find(group);
    if (found == entrances_.end() || found->second.entered) return;
    // Set before the animation starts, so a second call during the entrance does not restart it;
    // hasEntered is therefore true while the group is still moving.
    found->second.entered = true;
    const Entrance entrance = found->second.entrance;
    animator_.play(group, curve, 0.0, 1.0,
                   [this, group, entrance](double progress) { applyEntrance(group, entrance, progress); });
}

bool OnboardingPage::hasEntered(QWidget* group) const {
    const auto found = entrances_.find(group);
    return found != entrances_.end() && found->second.entered;
}

void OnboardingPage::applyEntrance(QWidget* group, const Entrance& entrance, double progress) {
    // With fromScale 0.9 and rise 20, progress 0.5 gives scale 0.95 and an offset of 10; an
    // overshoot to 1.1 gives 1.01 and -2, slightly past the resting place.
    const double scale = entrance.fromScale + (1.0 - entrance.fromScale) * progress;
    applyMotion(group, progress, QPointF(0.0, entrance.rise * (1.0 - progress)), scale);
}

void OnboardingPage::cancelTimers() {
    for (TimerHandle& timer : timers_) timer.cancel();
    timers_.clear();
    for (RepeatingTimer& timer : repeating_) timer.cancel();
    repeating_.clear();
}

void OnboardingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Keeps pageAppeared and pageDisappeared strictly alternating, even if Qt sends a show event
    // twice in a row.
    if (onScreen_) return;
    onScreen_ = true;
    pageAppeared();
}

void OnboardingPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!onScreen_) return;
    onScreen_ = false;
    cancelTimers();
    // What was on its way lands: a page seen again shows at rest.
    animator_.finishAll();
    // Comes last, so a subclass finds its groups at rest. A timer started in this call would not
    // be cancelled until the next hide or the destructor.
    pageDisappeared();
}

QFont onboardingFont(OnboardingTextStyle style, QFont::Weight weight) {
    switch (style) {
        case OnboardingTextStyle::title: return systemFont(22, weight);
        case OnboardingTextStyle::title3: return systemFont(15, weight);
        case OnboardingTextStyle::subheadline: return systemFont(11, weight);
        case OnboardingTextStyle::caption2: return systemFont(10, weight);
    }
    // Reached only by a value outside the enum.
    return systemFont(13, weight);
}

int onboardingSymbolPixels(double pointSize) {
    // Needs a font sized in points, since QFont::pointSizeF gives -1 for one sized in pixels.
    return static_cast<int>(std::lround(systemFont(pointSize).pointSizeF()));
}

QPixmap gradientSymbolPixmap(const QString& name, const QColor& from, const QColor& to, int size,
                             qreal devicePixelRatio) {
    const QPixmap mask = symbolPixmap(name, Qt::black, size, devicePixelRatio);
    if (mask.isNull()) return {};
    QPixmap filled(mask.size());
    filled.setDevicePixelRatio(mask.devicePixelRatio());
    filled.fill(Qt::transparent);
    QPainter painter(&filled);
    QLinearGradient gradient(QPointF(0, 0), QPointF(size, size));
    gradient.setColorAt(0.0, from);
    gradient.setColorAt(1.0, to);
    painter.fillRect(QRectF(0, 0, size, size), gradient);
    // Keeps the gradient only where the mask is opaque, in proportion to its alpha, so the mask's
    // black never shows.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawPixmap(0, 0, mask);
    painter.end();
    return filled;
}

QLabel* makeOnboardingLabel(const QString& text, const QFont& font, const QColor& color, int maxWidth,
                            QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    setLabelColor(label, color);
    if (maxWidth > 0) {
        // Sized here: a wrapping label in a centring layout would get the
        // width of its longest word and no height for its lines.
        label->setWordWrap(true);
        // Short text gets its own width plus 4 px to spare, long text the limit: with a maxWidth
        // of 300, text 200 px wide gives 204 and text 500 px wide gives 300 and wraps.
        const int width = std::min(maxWidth, QFontMetrics(font).horizontalAdvance(text) + 4);
        label->setFixedWidth(width);
        label->setMinimumHeight(label->heightForWidth(width));
    }
    return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    // Without a colour group, setColor covers the active, inactive and disabled states alike.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QColor withOpacity(QColor colour, qreal opacity) {
    // Multiplies instead of replacing, so a colour at alpha 0.5 with opacity 0.6 ends at 0.3.
    colour.setAlphaF(colour.alphaF() * std::clamp(opacity, 0.0, 1.0));
    return colour;
}

OnboardingHeader addOnboardingHeader(QVBoxLayout* column, const Theme& theme, const QString& symbolName, int symbolSize,
                                     const QString& title, const QString& subtitle) {
    // The column must already belong to a widget: the labels become that widget's children, and
    // its pixel ratio is read without a null check.
    QWidget* parent = column->parentWidget();
    OnboardingHeader header;
    header.symbol = new QLabel(parent);
    QColor faded = theme.accent;
    faded.setAlphaF(faded.alphaF() * 0.6);
    const int pixels = onboardingSymbolPixels(symbolSize);
    header.symbol->setPixmap(
        gradientSymbolPixmap(symbolName, theme.accent, faded, pixels, parent->devicePixelRatioF()));
    header.symbol->setAlignment(Qt::AlignCenter);
    // A maxWidth of 0 leaves the title and the subtitle unwrapped, each on as many lines as its
    // text has.
    header.title = makeOnboardingLabel(title, onboardingFont(OnboardingTextStyle::title, QFont::Bold),
                                       theme.textPrimary, 0, parent);
    header.subtitle = makeOnboardingLabel(subtitle, textFont(TextStyle::body), theme.textSecondary, 0, parent);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(12);
    stack->addWidget(header.symbol, 0, Qt::AlignHCenter);
    stack->addWidget(header.title, 0, Qt::AlignHCenter);
    stack->addWidget(header.subtitle, 0, Qt::AlignHCenter);
    column->addLayout(stack);
    return header;
}

}  // namespace kavra
