// The export and migration stream over every stored content.
#include "Services/Storage/ClipStore.h"

namespace kavra {
namespace {

[[noreturn]] void notAvailable(const char* operation) {
    throw ClipStoreError(ClipStoreErrorCode::execute, QStringLiteral("%1 is not available yet").arg(operation));
}

}  // namespace

qint64 ClipStore::streamMigrationClips(const std::function<void(const MigratableClip&)>&) {
    notAvailable("streamMigrationClips");
}

qint64 ClipStore::countMigrationClips() { notAvailable("countMigrationClips"); }

}  // namespace kavra
