/*
 * Ends the process when a store call starts on the GUI thread while the guard is armed. The armed
 * state is one atomic for the process, read from the environment on first use; the exemption is a
 * counter kept per thread.
 */
#include "Services/Storage/StoreThreadGuard.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <atomic>

namespace kavra {
namespace {

// -1 until the environment was read.
std::atomic<int> guardArmed{-1};
// A count, not a flag, so exemptions nest: with two alive, ending one leaves 1 and the thread
// stays exempt.
thread_local int allowedOnThisThread = 0;

}  // namespace

bool isStoreGuiThreadGuardArmed() {
    int armed = guardArmed.load(std::memory_order_relaxed);
    if (armed < 0) {
        armed = qEnvironmentVariableIntValue("KAVRA_STORE_GUI_THREAD_GUARD") != 0 ? 1 : 0;
        int unset = -1;
        // Succeeds only while the value is still -1, so a concurrent setStoreGuiThreadGuardArmed
        // wins and the reload returns its choice.
        guardArmed.compare_exchange_strong(unset, armed, std::memory_order_relaxed);
        armed = guardArmed.load(std::memory_order_relaxed);
    }
    return armed == 1;
}

void setStoreGuiThreadGuardArmed(bool armed) { guardArmed.store(armed ? 1 : 0, std::memory_order_relaxed); }

AllowStoreCallOnThisThread::AllowStoreCallOnThisThread() { ++allowedOnThisThread; }
AllowStoreCallOnThisThread::~AllowStoreCallOnThisThread() { --allowedOnThisThread; }

void checkStoreCallThread(const char* operation) {
    if (allowedOnThisThread > 0 || !isStoreGuiThreadGuardArmed()) return;
    // A QCoreApplication alone (the core's test suites, tools) has no windows to freeze.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || !app->inherits("QGuiApplication") || QThread::currentThread() != app->thread()) return;
    qFatal("Store operation on the GUI thread: %s", operation);
}

}  // namespace kavra
