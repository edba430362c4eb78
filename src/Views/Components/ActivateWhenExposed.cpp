/*
 * Waits as an event filter on a window and repeats the activation request when the window is first
 * exposed. The request goes out both through Qt and through the window manager hints with the
 * launch's token, after which the watch removes itself.
 */
#include "Views/Components/ActivateWhenExposed.h"

#include "Platform/WindowManagerHints.h"

#include <QEvent>
#include <QWindow>

#include <cstdint>
#include <utility>

namespace kavra {

// The window is also the parent, so a watch that never sees an expose is deleted with it.
ActivateWhenExposed::ActivateWhenExposed(QWindow* window, QString activationToken)
    : QObject(window), window_(window), activationToken_(std::move(activationToken)) {
    window->installEventFilter(this);
}

ActivateWhenExposed* ActivateWhenExposed::waitingOn(QWindow* window) {
    return window->findChild<ActivateWhenExposed*>(QString(), Qt::FindDirectChildrenOnly);
}

void ActivateWhenExposed::arm(QWindow* window, const QString& activationToken) {
    if (!window || window->isExposed() || waitingOn(window)) return;
    new ActivateWhenExposed(window, activationToken);
}

void ActivateWhenExposed::cancel(QWindow* window) {
    if (window) delete waitingOn(window);
}

bool ActivateWhenExposed::eventFilter(QObject* watched, QEvent* event) {
    // Expose events also arrive when a window becomes hidden or covered, hence the isExposed()
    // test.
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
        window_->removeEventFilter(this);
        if (window_->isVisible() && !window_->isActive()) {
            window_->requestActivate();
            WindowManagerHints::requestActivation(static_cast<std::uint32_t>(window_->winId()), activationToken_);
        }
        // Deletion is deferred because this object's own event filter is still running.
        deleteLater();
    }
    return false;
}

}  // namespace kavra
