/*
 * Gets a file's bytes from the injected reader, or from the regular-file reader when none was
 * given, then passes them with the vault pointer, possibly null, to the unsealing step.
 */
#include "ViewModels/BlobFileReader.h"

#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/BlobFiles.h"

namespace kavra {

BlobFileReader::BlobFileReader(std::shared_ptr<const EncryptionManaging> vault, FileReader files)
    : vault_(std::move(vault)), files_(files ? std::move(files) : FileReader(readRegularFile)) {}

std::optional<QByteArray> BlobFileReader::read(const QString& path) const {
    const std::optional<QByteArray> bytes = files_(path);
    if (!bytes) return std::nullopt;
    return unsealedOrAsRead(*bytes, vault_.get());
}

}  // namespace kavra
