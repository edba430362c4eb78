#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace kavra::test {

// Pumps the GUI thread's events until done() or `limitMs`; whether done().
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace kavra::test
