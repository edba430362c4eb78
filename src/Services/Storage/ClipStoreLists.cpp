// History lists, single events, context rows, activity logs and full texts.
#include "Services/Storage/ClipStore.h"

namespace kavra {
namespace {

[[noreturn]] void notAvailable(const char* operation) {
    throw ClipStoreError(ClipStoreErrorCode::execute, QStringLiteral("%1 is not available yet").arg(operation));
}

}  // namespace

QList<ClipListItem> ClipStore::fetchRecentEvents(int, int, ClipSortMode, ClipFilterMode) {
    notAvailable("fetchRecentEvents");
}

QList<ClipListItem> ClipStore::fetchRecentEvents(const std::optional<SearchEventCursor>&, int, ClipSortMode,
                                                 ClipFilterMode) {
    notAvailable("fetchRecentEvents");
}

std::optional<ClipListItem> ClipStore::fetchEvent(qint64) { notAvailable("fetchEvent"); }

ContextEvents ClipStore::fetchContextEvents(qint64, qint64, int, int, ClipSortMode, ClipFilterMode) {
    notAvailable("fetchContextEvents");
}

QList<ClipActivityLogItem> ClipStore::fetchActivityLog(qint64, int) { notAvailable("fetchActivityLog"); }

std::optional<QString> ClipStore::getContentText(qint64) { notAvailable("getContentText"); }

}  // namespace kavra
