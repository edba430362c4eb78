/*
 * Gives status codes their fixed English text and makes the file-backed store, in its default
 * folder or in a given one.
 */
#include "Platform/SecretStore.h"

#include "Platform/Linux/FileSecretStore.h"

namespace kavra {

std::optional<QString> SecretStoreStatus::message(std::int32_t status) {
    switch (status) {
        case success: return QStringLiteral("No error.");
        case unimplemented: return QStringLiteral("Function or operation not implemented.");
        case diskFull: return QStringLiteral("The disk is full.");
        case ioError: return QStringLiteral("An input/output error occurred.");
        case invalidParameter: return QStringLiteral("One or more parameters passed to a function were not valid.");
        case writePermission: return QStringLiteral("Write permissions error.");
        case notAvailable: return QStringLiteral("No secret store is available.");
        case itemNotFound: return QStringLiteral("The specified item could not be found in the secret store.");
        // A code not listed, such as -1, gives an empty optional rather than a generic text, so
        // callers must handle having no message.
        default: return std::nullopt;
    }
}

std::shared_ptr<SecretStore> SecretStore::createDefault() {
    return std::make_shared<FileSecretStore>(FileSecretStore::defaultFolder());
}

// Each call makes a new store object, so two stores on one folder share its files but no object.
std::shared_ptr<SecretStore> SecretStore::createInFolder(const QString& folder) {
    return std::make_shared<FileSecretStore>(folder);
}

}  // namespace kavra
