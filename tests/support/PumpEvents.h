#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace kavra::test {

// Pumps the GUI thread's events until done() or ten seconds.
inline bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace kavra::test
