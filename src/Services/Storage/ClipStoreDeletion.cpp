// Deleting contents and pruning old events, with their blob files.
#include "Services/Storage/ClipStore.h"

namespace kavra {
namespace {

[[noreturn]] void notAvailable(const char* operation) {
    throw ClipStoreError(ClipStoreErrorCode::execute, QStringLiteral("%1 is not available yet").arg(operation));
}

}  // namespace

void ClipStore::deleteContent(qint64) { notAvailable("deleteContent"); }

std::vector<qint64> ClipStore::pruneEvents(qint64) { notAvailable("pruneEvents"); }

}  // namespace kavra
