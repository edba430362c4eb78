/*
 * Animates one change of screen by painting two pixmaps over the host widget. play() stores the
 * pictures and their styles, lays the overlay over the host and starts a variant animation. Each
 * tick writes the eased value to progress_ and asks for a repaint, and paintEvent() turns that
 * value into an offset and an opacity for each picture. The finished handler is the common end of
 * a change that runs out and one cut short by finish(): it drops the pictures and hides the
 * overlay.
 */
#include "Views/ScreenTransition.h"

#include "Views/Components/Motion.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace kavra {

ScreenTransition::ScreenTransition(QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("ScreenTransition"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    // The overlay's geometry is set by hand, so the host's resizes have to be watched to keep it
    // covered.
    host->installEventFilter(this);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(static_cast<int>(duration.count()));
    animation_->setEasingCurve(motion::easeInOutCurve());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        progress_ = 1.0;
        from_ = {};
        to_ = {};
        hide();
    });
}

void ScreenTransition::play(QPixmap from, ScreenTransitionStyle removal, QPixmap to, ScreenTransitionStyle insertion) {
    // Has to come before the new pictures are stored: ending the old change runs the finished
    // handler, which empties from_ and to_.
    finish();
    if (removal == ScreenTransitionStyle::none && insertion == ScreenTransitionStyle::none) return;
    from_ = std::move(from);
    to_ = std::move(to);
    removal_ = removal;
    insertion_ = insertion;
    progress_ = 0.0;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    animation_->start();
}

bool ScreenTransition::isRunning() const { return animation_->state() == QAbstractAnimation::Running; }

void ScreenTransition::finish() {
    if (!isRunning()) return;
    // Setting the end time emits finished(), which clears the pictures.
    animation_->setCurrentTime(animation_->duration());
}

void ScreenTransition::seek(double fraction) {
    if (!isRunning()) return;
    // The cap keeps a seek from ending the change: 0.999 of 350 ms truncates to 349, one short of
    // the end that would clear the pictures.
    animation_->setCurrentTime(static_cast<int>(std::clamp(fraction, 0.0, 0.999) * animation_->duration()));
}

bool ScreenTransition::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isRunning())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// `shown` runs from 0 (gone) to 1 (in place).
void ScreenTransition::drawPicture(QPainter& painter, const QPixmap& picture, ScreenTransitionStyle style,
                                   double shown) const {
    if (picture.isNull()) return;
    const double away = 1.0 - shown;
    QPointF offset;
    double opacity = 1.0;
    switch (style) {
        case ScreenTransitionStyle::none: break;
        case ScreenTransitionStyle::fade: opacity = shown; break;
        case ScreenTransitionStyle::moveTrailing: {
            // With a width of 800 and shown at 0.25, the picture stands 600 to the right, or 600
            // to the left in a right-to-left layout.
            const double distance = away * width();
            offset.setX(layoutDirection() == Qt::RightToLeft ? -distance : distance);
            break;
        }
        case ScreenTransitionStyle::moveBottom: offset.setY(away * height()); break;
        case ScreenTransitionStyle::fadeMoveBottom:
            offset.setY(away * height());
            opacity = shown;
            break;
    }
    painter.setOpacity(opacity);
    painter.drawPixmap(offset, picture);
}

void ScreenTransition::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // A screen that comes at once lies under the one leaving; otherwise the
    // incoming screen is drawn over the outgoing one.
    const bool incomingFirst = insertion_ == ScreenTransitionStyle::none;
    const auto drawOutgoing = [&] {
        // An outgoing screen without a style is gone from the first frame. Otherwise it runs
        // opposite to the incoming one: at progress 0.25 it is still 0.75 shown.
        if (removal_ != ScreenTransitionStyle::none) drawPicture(painter, from_, removal_, 1.0 - progress_);
    };
    const auto drawIncoming = [&] { drawPicture(painter, to_, insertion_, progress_); };
    if (incomingFirst) {
        drawIncoming();
        drawOutgoing();
    } else {
        drawOutgoing();
        drawIncoming();
    }
}

}  // namespace kavra
