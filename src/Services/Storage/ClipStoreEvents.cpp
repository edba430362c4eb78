// Copy and paste events of stored contents, extracted text and sensitivity.
#include "Services/Storage/ClipStore.h"

namespace kavra {
namespace {

[[noreturn]] void notAvailable(const char* operation) {
    throw ClipStoreError(ClipStoreErrorCode::execute, QStringLiteral("%1 is not available yet").arg(operation));
}

}  // namespace

bool ClipStore::attachExtractedText(qint64, const QString&) { notAvailable("attachExtractedText"); }

void ClipStore::setContentSensitive(qint64, bool) { notAvailable("setContentSensitive"); }

qint64 ClipStore::recordCopy(qint64, const std::optional<QString>&, const std::optional<QString>&,
                             const std::optional<QString>&, const std::optional<QByteArray>&,
                             const std::optional<QString>&, qint64) {
    notAvailable("recordCopy");
}

qint64 ClipStore::recordPaste(qint64, const std::optional<QString>&, const std::optional<QString>&,
                              const std::optional<QString>&, const std::optional<QByteArray>&,
                              const std::optional<QString>&, qint64) {
    notAvailable("recordPaste");
}

ClipImportEventWriteResult ClipStore::recordPasteForImport(qint64, const std::optional<QString>&,
                                                           const std::optional<QString>&, const std::optional<QString>&,
                                                           const std::optional<QByteArray>&,
                                                           const std::optional<QString>&, qint64) {
    notAvailable("recordPasteForImport");
}

}  // namespace kavra
