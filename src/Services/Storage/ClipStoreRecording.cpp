// Recording captured copies.
#include "Services/Storage/ClipStore.h"

namespace kavra {
namespace {

[[noreturn]] void notAvailable(const char* operation) {
    throw ClipStoreError(ClipStoreErrorCode::execute, QStringLiteral("%1 is not available yet").arg(operation));
}

}  // namespace

RecordCopyResult ClipStore::recordCopy(ClipKind, const std::optional<QString>&, const std::optional<QString>&,
                                       const std::optional<QString>&, const std::optional<QByteArray>&,
                                       const std::optional<QString>&, const std::optional<QString>&,
                                       const std::optional<QString>&, const std::optional<QByteArray>&, qint64, bool) {
    notAvailable("recordCopy");
}

RecordCopyResult ClipStore::recordCopy(ClipKind, const std::optional<QString>&, const std::optional<QString>&,
                                       const std::optional<QString>&, const std::optional<QByteArray>&,
                                       const std::optional<QString>&, const std::optional<QString>&,
                                       const std::optional<QString>&, const std::optional<QByteArray>&, qint64, bool,
                                       const QList<RichTypeInput>&) {
    notAvailable("recordCopy");
}

ClipImportCopyWriteResult ClipStore::recordCopyForImport(ClipKind, const std::optional<QString>&,
                                                         const std::optional<QString>&, const std::optional<QString>&,
                                                         const std::optional<QByteArray>&,
                                                         const std::optional<QString>&, const std::optional<QString>&,
                                                         const std::optional<QString>&,
                                                         const std::optional<QByteArray>&, qint64, bool) {
    notAvailable("recordCopyForImport");
}

}  // namespace kavra
