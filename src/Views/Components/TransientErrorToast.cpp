/*
 * Shows an error notice in a host widget and animates both its text and its coming and going.
 * updateTransientErrorToast is the entry point: it creates, reuses or removes the toast to match
 * an optional message, and hands movement to a ToastMotion kept as a child of the host. The toast
 * itself only cross-fades a changed text and restyles on a theme change. The caller's toast
 * pointer and the motion's leaving_ divide the ownership of the state: a toast on its way out is
 * known to the motion alone, until it is deleted or handed back.
 */
#include "Views/Components/TransientErrorToast.h"

#include "Models/LanguageManager.h"
#include "Views/Components/Animation.h"
#include "Views/Components/FadingPicture.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/Motion.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/SystemColors.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/Theming.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace kavra {
namespace {

constexpr int kMaxLines = 3;

}  // namespace

// The object name is set first because restyle builds its style sheet selector from it. The first
// setMessage has no clock, so the text is simply set.
TransientErrorToast::TransientErrorToast(const QString& message, const QString& accessibilityIdentifier,
                                         std::function<void()> onDismiss, QWidget* parent)
    : QFrame(parent), onDismiss_(std::move(onDismiss)), identifier_(accessibilityIdentifier) {
    setObjectName(accessibilityIdentifier);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);

    symbol_ = new QLabel(this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("TransientErrorToastMessage"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(textFont(TextStyle::caption));
    // Caps the label at three lines: with a line spacing of 15 pixels it gets at most 45, and
    // longer text is cut off there.
    label_->setMaximumHeight(label_->fontMetrics().lineSpacing() * kMaxLines);
    row->addWidget(label_, 1);

    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("TransientErrorToastClose"));
    closeButton_->setAccessibleName(localized(QStringLiteral("Close")));
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    kavraCursor(closeButton_);
    connect(closeButton_, &QToolButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    row->addWidget(closeButton_, 0, Qt::AlignVCenter);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.16));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);

    setMessage(message);
    restyle();
}

TransientErrorToast::~TransientErrorToast() = default;

// An unchanged text returns before anything else, so repeating a message doesn't restart a fade.
// Without a clock, or off screen, a running fade is finished first so that no old picture stays
// over the new text.
void TransientErrorToast::setMessage(const QString& message, TimerSource* clock) {
    if (message == label_->text()) return;
    if (!clock || !isVisible()) {
        if (textAnimator_) textAnimator_->finishAll();
        label_->setText(message);
        return;
    }
    // The picture of what shows now, a change under way included.
    QPixmap before = label_->grab();
    if (oldText_ && oldText_->isVisible()) {
        // During a running fade the label alone isn't what the user sees, so the old picture at
        // its present opacity and the label over it are merged into one picture, which becomes the
        // next old text.
        QPixmap both(before.size());
        both.setDevicePixelRatio(before.devicePixelRatio());
        both.fill(Qt::transparent);
        QPainter painter(&both);
        painter.setOpacity(oldText_->opacity);
        painter.drawPixmap(0, 0, oldText_->picture);
        painter.setOpacity(1.0);
        painter.drawPixmap(0, 0, before);
        painter.end();
        before = std::move(both);
    }
    if (!oldText_) oldText_ = new FadingPicture(this);
    // The animator is made once and keeps the clock of the first animated change; the clock of a
    // later call only decides whether to animate.
    if (!textAnimator_) textAnimator_ = std::make_unique<Animator>(*clock, this);
    oldText_->picture = std::move(before);
    oldText_->setGeometry(label_->geometry());
    oldText_->show();
    oldText_->raise();
    label_->setText(message);
    // At progress 0.25 the old picture has opacity 0.75 while the label is faded in by a quarter.
    // At 1 the picture is hidden and its pixmap released.
    textAnimator_->play(oldText_, motion::toast(), 0.0, 1.0, [this](double progress) {
        oldText_->opacity = 1.0 - progress;
        oldText_->setVisible(progress < 1.0);
        if (progress >= 1.0) oldText_->picture = {};
        oldText_->update();
        applyMotion(label_, progress, {}, 1.0);
    });
}

QString TransientErrorToast::message() const { return label_->text(); }

bool TransientErrorToast::isChangingText() const { return textAnimator_ && textAnimator_->isAnimating(); }

void TransientErrorToast::setLeaving(bool leaving) {
    if (leaving == leaving_) return;
    leaving_ = leaving;
    // The name must change before restyle, as the frame's rule matches by name and would otherwise
    // stop applying.
    setObjectName(leaving ? identifier_ + QStringLiteral("Leaving") : identifier_);
    restyle();
}

void TransientErrorToast::restyle() {
    const Theme& theme = themeOf(this);
    // The #name selector keeps background and border to this frame; a bare QFrame rule would also
    // match the labels inside, since QLabel is a QFrame.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                      .arg(objectName(), cssColor(theme.surface, 0.98), cssColor(kSystemRed, 0.35)));
    label_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(theme.textPrimary)));
    symbol_->setPixmap(
        symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), kSystemRed, 14, devicePixelRatioF()));
    closeButton_->setIcon(symbolIcon(QStringLiteral("xmark"), theme.textPrimary, 10));
}

bool TransientErrorToast::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QFrame::event(event);
}

namespace {

// A host's toast moving in or out: the host (holding only the toast) is
// drawn moved down by up to its height and faded, so the toast keeps its own
// shadow. A child of the host: nothing of it outlives the host.
class ToastMotion final : public QObject {
public:
    ToastMotion(TimerSource& clock, QWidget* host) : QObject(host), host_(host), animator_(clock, this) {}

    // Finds the host's motion among its children, or null if none was made. The cast is
    // dynamic_cast because the class has no Q_OBJECT macro, which qobject_cast needs.
    static ToastMotion* of(const QWidget* host) {
        for (QObject* child : host->children())
            if (auto* motion = dynamic_cast<ToastMotion*>(child)) return motion;
        return nullptr;
    }
    bool isMoving() const { return animator_.isAnimating(); }
    // The toast leaving now, if one is.
    TransientErrorToast* leaving() const { return leaving_; }

    void enter(TransientErrorToast* toast) {
        // A toast that turns round at 0.4 keeps 0.4 and moves up from there; another toast starts
        // at 0, below the edge.
        if (leaving_ != toast) progress_ = 0.0;
        leaving_ = nullptr;
        move(1.0);
    }
    // Off screen: the toast is simply in place, and one leaving is kept.
    void rest() {
        animator_.stopAll();
        leaving_ = nullptr;
        progress_ = 1.0;
        applyMotion(host_, 1.0, {}, 1.0);
    }
    void leave(TransientErrorToast* toast) {
        toast->setLeaving(true);
        leaving_ = toast;
        move(0.0);
    }

private:
    void move(double to) {
        animator_.play(this, motion::toast(), progress_, to, [this](double progress) {
            progress_ = progress;
            // For a host 60 high, progress 0.25 draws it 45 pixels lower, and 1 draws it in place.
            applyMotion(host_, progress, QPointF(0.0, host_->height() * (1.0 - progress)), 1.0);
            // An arrival can also pass through 0, but enter has cleared leaving_, so only a
            // departure removes its toast here.
            if (progress <= 0.0 && leaving_) {
                TransientErrorToast* gone = leaving_;
                leaving_ = nullptr;
                // Losing its parent takes the toast out of the host's layout at once, while the
                // deletion waits for the event loop.
                gone->setParent(nullptr);
                gone->deleteLater();
                // The host is hidden before its motion is reset, so it doesn't show again in place
                // for a moment.
                host_->hide();
                applyMotion(host_, 1.0, {}, 1.0);
            }
        });
    }

    QWidget* host_;
    Animator animator_;
    QPointer<TransientErrorToast> leaving_;
    double progress_ = 1.0;
};

}  // namespace

// Safe to repeat with the same arguments: an existing toast is kept and only its text is compared.
// The host needs a layout. The identifier and onDismiss are used only when a toast is created, so
// one already there keeps its own.
void updateTransientErrorToast(TransientErrorToast*& toast, QWidget* host, const std::optional<QString>& message,
                               const QString& accessibilityIdentifier, const std::function<void()>& onDismiss,
                               TimerSource* clock) {
    ToastMotion* motion = ToastMotion::of(host);
    if (clock && !motion) motion = new ToastMotion(*clock, host);
    if (!message) {
        if (toast) {
            // The caller's pointer is null from here on, although the widget may live until its
            // departure ends.
            TransientErrorToast* leaving = std::exchange(toast, nullptr);
            if (motion && host->isVisible()) {
                motion->leave(leaving);
                return;
            }
            leaving->setParent(nullptr);
            leaving->deleteLater();
        }
        // A second call without a message during a departure must leave the host visible, or the
        // motion would be cut short.
        if (!motion || !motion->leaving()) host->hide();
        return;
    }
    bool arriving = false;
    if (!toast && motion && motion->leaving()) {
        // Back before it was gone: the same toast turns round.
        toast = motion->leaving();
        toast->setLeaving(false);
        arriving = true;
    }
    if (!toast) {
        toast = new TransientErrorToast(*message, accessibilityIdentifier, onDismiss, host);
        host->layout()->addWidget(toast);
        arriving = true;
    }
    // An arriving toast gets its text at once, since the whole host is already fading in.
    toast->setMessage(*message, arriving ? nullptr : clock);
    host->show();
    host->raise();
    // After show() the host is still not visible if an ancestor is hidden; the toast is then put
    // in place without a motion.
    if (arriving && motion) {
        if (host->isVisible())
            motion->enter(toast);
        else
            motion->rest();
    }
}

bool isTransientErrorToastMoving(const QWidget* host) {
    const ToastMotion* motion = ToastMotion::of(host);
    return motion && motion->isMoving();
}

}  // namespace kavra
