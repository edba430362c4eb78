/*
 * Draws a search field that types a sample query, holds it, clears it and starts over for as long
 * as the widget is shown. Showing the widget starts a run and hiding it ends the run. A typing
 * timer lengthens the text, a single delayed action serves first as the hold and then as the
 * pause, and a separate timer blinks the cursor. These callbacks change the members that
 * paintEvent draws from and request a repaint. Each timer callback carries its run's token and
 * leaves the field alone once animationToken_ has changed.
 */
#include "Views/Onboarding/DemoSearchBar.h"

#include "Models/LanguageManager.h"
#include "Platform/Graphemes.h"
#include "Platform/TimerSource.h"
#include "Views/Components/Motion.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/TutorialDrawing.h"
#include "Views/Theming.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kavra {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTypingInterval{100};
constexpr milliseconds kBlinkInterval{500};
constexpr milliseconds kHold{2000};
constexpr milliseconds kPause{1000};
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 10;
constexpr int kBarSpacing = 10;
constexpr qreal kBarCornerRadius = 10.0;
constexpr int kCursorWidth = 2;
constexpr int kCursorHeight = 16;

int barSymbolSize(const QFontMetrics& metrics) { return metrics.height(); }

}  // namespace

QString DemoSearchBar::demoSearchText() { return QStringLiteral("project report"); }

DemoSearchBar::DemoSearchBar(TimerSource& timers, QWidget* parent)
    : QWidget(parent), timers_(timers), fade_(timers, this) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMaximumWidth(maximumFieldWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The callbacks capture this, so they are cancelled while the members they use still exist.
DemoSearchBar::~DemoSearchBar() { stopAnimations(); }

// Stopping first clears away an earlier run, so a second call restarts the demo instead of running
// two side by side.
void DemoSearchBar::startAnimations() {
    stopAnimations();
    const QUuid token = QUuid::createUuid();
    animationToken_ = token;
    setDemoText(QString());
    showCursor_ = true;
    // Needed when the text was already empty: setDemoText then returns early, and the cursor's
    // change would go undrawn.
    update();
    startTypingAnimation(token);
    startCursorBlink(token);
}

// Leaves demoText_ as it is; the next startAnimations empties it.
void DemoSearchBar::stopAnimations() {
    if (typingTimer_) typingTimer_->cancel();
    typingTimer_.reset();
    if (cursorTimer_) cursorTimer_->cancel();
    cursorTimer_.reset();
    // The token alone would make a pending hold or pause do nothing; cancelling
    // it as well leaves nothing of this run pending.
    delayedAction_.cancel();
    animationToken_ = QUuid::createUuid();
    fade_.stopAll();
    // With the fade stopped, nothing else would remove the outgoing query, and it would stay half
    // faded over the placeholder.
    clearedText_.clear();
    clearProgress_ = 1.0;
}

// Called once per typing round: by startAnimations, and again after each pause with the same
// token, so the cursor keeps its rhythm across rounds. The position lives in the tick's closure
// and therefore starts at 0 each time.
void DemoSearchBar::startTypingAnimation(const QUuid& token) {
    if (typingTimer_) typingTimer_->cancel();
    const QString query = demoSearchText();
    const qsizetype characterCount = graphemeCount(query);
    // The tick holds its own timer weakly, to end it when its run is stale.
    auto timer = std::make_shared<RepeatingTimer>();
    *timer = RepeatingTimer::start(
        timers_, kTypingInterval, this,
        [this, token, query, characterCount, self = std::weak_ptr(timer), position = qsizetype{0}]() mutable {
            if (animationToken_ != token) {
                if (const auto ended = self.lock()) ended->cancel();
                return;
            }
            if (position < characterCount) {
                ++position;
                // The position counts graphemes, not QChars, so a character made of several code
                // units would never appear half typed.
                setDemoText(graphemePrefix(query, position));
                return;
            }
            // Reached one interval after the last character. For the 14 characters of the sample,
            // the first appears at some time t, the last at t + 1.3 s, this tick comes at t + 1.4
            // s and the clear at t + 3.4 s.
            if (const auto ended = self.lock()) ended->cancel();
            typingTimer_.reset();
            delayedAction_ = timers_.singleShot(kHold, this, [this, token] {
                if (animationToken_ != token) return;
                // Must be copied before setDemoText empties the text, or there would be nothing
                // left to fade out.
                clearedText_ = demoText_;
                setDemoText(QString());
                fade_.play(&clearedText_, motion::standard(), 0.0, 1.0, [this](double progress) {
                    clearProgress_ = progress;
                    // An empty clearedText_ marks the fade as over: placeholderOpacity then
                    // returns 1 without consulting the progress.
                    if (progress >= 1.0) clearedText_.clear();
                    update();
                });
                // The pause is counted from the clear, not from the end of the fade. Should typing
                // resume during a fade, paintEvent draws only the new text.
                delayedAction_ = timers_.singleShot(kPause, this, [this, token] {
                    if (animationToken_ == token) startTypingAnimation(token);
                });
            });
        });
    typingTimer_ = timer;
}

// Runs on through the hold and the pause, independently of the typing timer.
void DemoSearchBar::startCursorBlink(const QUuid& token) {
    if (cursorTimer_) cursorTimer_->cancel();
    auto timer = std::make_shared<RepeatingTimer>();
    *timer = RepeatingTimer::start(timers_, kBlinkInterval, this, [this, token, self = std::weak_ptr(timer)] {
        if (animationToken_ != token) {
            if (const auto ended = self.lock()) ended->cancel();
            return;
        }
        showCursor_ = !showCursor_;
        update();
    });
    cursorTimer_ = timer;
}

// Typed text hides the placeholder; an empty field shows it fully, or by the fade's progress while
// a cleared query is still leaving.
double DemoSearchBar::placeholderOpacity() const {
    if (!demoText_.isEmpty()) return 0.0;
    return clearedText_.isEmpty() ? 1.0 : clearProgress_;
}

void DemoSearchBar::setDemoText(const QString& text) {
    if (demoText_ == text) return;
    demoText_ = text;
    update();
}

QSize DemoSearchBar::sizeHint() const {
    const QFontMetrics metrics(textFont(TextStyle::body));
    // The tallest part decides: 20 px text gives 20 + 2 * 10 = 40, while 13 px text gives way to
    // the 16 px cursor and gives 36.
    const int content = std::max({metrics.height(), kCursorHeight, barSymbolSize(metrics)});
    return {maximumFieldWidth, content + 2 * kPaddingY};
}

QSize DemoSearchBar::minimumSizeHint() const {
    const QFontMetrics metrics(textFont(TextStyle::body));
    // At this width the text area is exactly as wide as the cursor.
    return {2 * kPaddingX + barSymbolSize(metrics) + kBarSpacing + kCursorWidth, sizeHint().height()};
}

void DemoSearchBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startAnimations();
}

void DemoSearchBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopAnimations();
}

void DemoSearchBar::paintEvent(QPaintEvent*) {
    const Theme& theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kBarCornerRadius, kBarCornerRadius);
    painter.fillPath(shape, theme.surface);
    painter.setPen(QPen(theme.border, 1.0));
    painter.drawPath(shape);

    const QFont font = textFont(TextStyle::body);
    const QFontMetrics metrics(font);
    const int centreY = height() / 2;
    const int symbol = barSymbolSize(metrics);
    painter.drawPixmap(
        QPoint(kPaddingX, centreY - symbol / 2),
        symbolPixmap(QStringLiteral("magnifyingglass"), theme.textTertiary, symbol, devicePixelRatioF()));

    const int textX = kPaddingX + symbol + kBarSpacing;
    const QRect textArea(textX, 0, std::max(0, width() - kPaddingX - textX), height());
    painter.setFont(font);
    if (demoText_.isEmpty()) {
        const double shown = placeholderOpacity();
        if (!clearedText_.isEmpty()) {
            // The two texts cross-fade in the same place: at progress 0.25 the old query is 0.75
            // opaque and the placeholder 0.25.
            painter.setOpacity(1.0 - shown);
            painter.setPen(theme.textPrimary);
            painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, clearedText_);
        }
        painter.setOpacity(shown);
        painter.setPen(theme.textTertiary);
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         localized(QStringLiteral("Search clips...")));
        // Restored so that the cursor below is drawn at full strength during a fade.
        painter.setOpacity(1.0);
    } else {
        painter.setPen(theme.textPrimary);
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, demoText_);
    }
    if (showCursor_) {
        // Measures the typed text only, so the cursor returns to the start at the moment of the
        // clear, while the old query is still fading.
        const int cursorX = textX + metrics.horizontalAdvance(demoText_);
        painter.fillRect(QRect(cursorX, centreY - kCursorHeight / 2, kCursorWidth, kCursorHeight), theme.accent);
    }
}

}  // namespace kavra
