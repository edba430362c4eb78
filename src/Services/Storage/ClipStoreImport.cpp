// Batch import of export records and the replay of one record.
#include "Services/Storage/ClipStore.h"

namespace kavra {
namespace {

[[noreturn]] void notAvailable(const char* operation) {
    throw ClipStoreError(ClipStoreErrorCode::execute, QStringLiteral("%1 is not available yet").arg(operation));
}

}  // namespace

QList<ImportClipResult> ClipStore::importBatch(const QList<MigratableClip>&, qint64) { notAvailable("importBatch"); }

bool ClipStore::eventExists(const QString&) { notAvailable("eventExists"); }

ImportClipResult replayMigratableClip(const MigratableClip&, qint64, const MigratableClipReplayWriter&) {
    notAvailable("replayMigratableClip");
}

}  // namespace kavra
