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

// Any thread. Overrides the environment's choice.
void setStoreGuiThreadGuardArmed(bool armed);
bool isStoreGuiThreadGuardArmed();

}  // namespace kavra
