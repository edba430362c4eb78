#pragma once

// Catches store work started on the GUI thread, where a synchronous store
// call would run SQLite and freeze the windows. Armed in test builds only:
// the shared test main sets KAVRA_STORE_GUI_THREAD_GUARD=1 (or a test calls
// setStoreGuiThreadGuardArmed); the program never arms it.

namespace kavra {

// Any thread. Aborts through qFatal, naming operation, when the guard is
// armed, a QGuiApplication (or QApplication) exists and the caller is its
// thread. Otherwise does nothing.
void checkStoreCallThread(const char* operation);

// While one lives, store calls of its thread pass the guard: the few opens
// that start-up must wait for on the GUI thread say so with one. Not copyable.
class AllowStoreCallOnThisThread {
public:
    AllowStoreCallOnThisThread();
    ~AllowStoreCallOnThisThread();
    AllowStoreCallOnThisThread(const AllowStoreCallOnThisThread&) = delete;
    AllowStoreCallOnThisThread& operator=(const AllowStoreCallOnThisThread&) = delete;
};

// Any thread. Overrides the environment's choice.
void setStoreGuiThreadGuardArmed(bool armed);
bool isStoreGuiThreadGuardArmed();

}  // namespace kavra
