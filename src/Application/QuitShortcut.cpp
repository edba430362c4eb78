/*
 * Watches the application's events through a filter on the application object and calls the quit
 * callback on Ctrl+Q. The filter is installed on construction, so a QCoreApplication must exist by
 * then.
 */
#include "Application/QuitShortcut.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace kavra {

QuitShortcut::QuitShortcut(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
    QCoreApplication::instance()->installEventFilter(this);
}

QuitShortcut::~QuitShortcut() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool QuitShortcut::eventFilter(QObject* watched, QEvent* event) {
    // Each press once: it reaches its window before any widget in it.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Qt marks keypad keys with an extra modifier, which would otherwise defeat the comparison.
    const QKeyCombination pressed(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key()));
    if (QKeySequence(pressed) != keys()) return false;
    // Repeats of a held key are consumed too, but do not call quit again.
    if (!key.isAutoRepeat() && quit_) quit_();
    return true;
}

}  // namespace kavra
