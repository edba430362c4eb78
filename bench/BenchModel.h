#pragma once

// An application model over a seeded synthetic history, as the drivers that
// time the model and its windows build it: the history of the stored mode in
// the bench folder (seeded once, reused while its marker matches), a vault
// whose secret items live there too, and the live dependencies otherwise.

#include "BenchHistoryFolder.h"

#include "Services/Security/EncryptionManager.h"
#include "ViewModels/AppModelDependencies.h"

#include <QDir>

#include <functional>
#include <memory>

namespace kavra::bench {

// A fresh, locked vault whose secret items are in `root`.
std::shared_ptr<EncryptionManager> makeBenchVault(const QDir& root);
// Seeds the history of `history.mode` under the model's storage root unless
// the one there matches.
void prepareModelHistory(const HistoryOptions& history, const QDir& root);
// The live record but for the vault and a pasteboard that never changes;
// `storeOpenMs`, when given, receives the time the store took to open.
AppModelDependencies benchModelDependencies(const std::shared_ptr<EncryptionManager>& vault,
                                            double* storeOpenMs = nullptr);
// Serves the main thread's events until done() (a minute at most).
void pumpUntil(const std::function<bool()>& done);

}  // namespace kavra::bench
