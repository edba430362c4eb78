#pragma once

#include <QCoreApplication>
#include <QThread>

namespace kavra {

// True on the application's main thread, and before the application exists
// (nothing runs on another thread of ours then).
inline bool isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Checks in debug builds that `user`, a main-thread-only object, runs there.
inline void assertMainThread([[maybe_unused]] const char* user) {
    Q_ASSERT_X(isMainThread(), user, "used off the main thread");
}

}  // namespace kavra
