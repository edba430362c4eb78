#pragma once

// An application model over a seeded synthetic history, as the drivers that
// time the model and its windows build it: the history of the stored mode in
// the bench folder (seeded once, reused while its marker matches), a vault
// whose secret items live there too, and the live dependencies otherwise.

#include "BenchHistoryFolder.h"

#include "Services/Security/EncryptionManager.h"
#include "ViewModels/AppModelDependencies.h"

#include <QDir>

#include <chrono>

#include <functional>
#include <memory>

namespace kavra::bench {

// The desktop the bench's models and sidebar share, made on first use as the
// entry makes its own (without the input side): one clipboard whose change
// counts capture and copy-back compare. Never destroyed. Main thread.
const DesktopServices& benchDesktop();
// A fresh, locked vault whose secret items are in `root`.
std::shared_ptr<EncryptionManager> makeBenchVault(const QDir& root);
// Seeds the history of `history.mode` under the model's storage root unless
// the one there matches.
void prepareModelHistory(const HistoryOptions& history, const QDir& root);
// The live record but for the vault and a pasteboard that never changes;
// `storeOpenMs`, when given, receives the time the store took to open.
AppModelDependencies benchModelDependencies(const std::shared_ptr<EncryptionManaging>& vault,
                                            double* storeOpenMs = nullptr);
// The live record over `history`'s store and vault, with `hotkeyManager`
// and the live clipboard monitor (it reads benchDesktop()'s X11 clipboard).
AppModelDependencies seededHistoryDependencies(SeededHistory& history,
                                               std::shared_ptr<SidebarHotkeyManaging> hotkeyManager);
// Serves the main thread's events until condition() or the timeout; whether
// condition() held.
bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
// Serves the main thread's events until done() (a minute at most).
void pumpUntil(const std::function<bool()>& done);

}  // namespace kavra::bench
