/*
 * Measures idle time by stamping a monotonic clock at each input event an application-wide filter
 * sees. Queries subtract that stamp from the current time.
 */
#include "Platform/OwnInputIdleTime.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace kavra {

// The clock is used at once, so it must not be null; clock_ is declared before lastInput_ and is
// therefore ready for it.
OwnInputIdleTime::OwnInputIdleTime(std::shared_ptr<TimerSource> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), lastInput_(clock_->monotonicMillis()) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

OwnInputIdleTime::~OwnInputIdleTime() {
    // The application may already be gone at shutdown.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

std::int64_t OwnInputIdleTime::millisSinceLastInput() const {
    return std::max<std::int64_t>(0, clock_->monotonicMillis() - lastInput_);
}

void OwnInputIdleTime::noteInput() { lastInput_ = clock_->monotonicMillis(); }

bool OwnInputIdleTime::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress: noteInput(); break;
        default: break;
    }
    // The base filter returns false, so events are observed and still reach their targets.
    return QObject::eventFilter(watched, event);
}

}  // namespace kavra
