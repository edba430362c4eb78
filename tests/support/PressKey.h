#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace kavra::test {

// Presses and releases `key` on `target`. QTest types keys that have a text;
// the others (modifiers, Print) are sent as they come.
inline void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const bool typed = (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) ||
                       (key >= Qt::Key_Escape && key <= Qt::Key_Delete) || (key >= Qt::Key_Left && key <= Qt::Key_Down);
    if (typed) return QTest::keyClick(target, Qt::Key(key), modifiers);
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &up);
}

}  // namespace kavra::test
