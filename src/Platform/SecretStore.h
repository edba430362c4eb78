#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kavra {

// Statuses of secret store calls. The numbers are the ones the vault reports
// in its messages, so they stay fixed.
namespace SecretStoreStatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t unimplemented = -4;
inline constexpr std::int32_t diskFull = -34;
inline constexpr std::int32_t ioError = -36;
inline constexpr std::int32_t invalidParameter = -50;
inline constexpr std::int32_t writePermission = -61;
inline constexpr std::int32_t notAvailable = -25291;
inline constexpr std::int32_t itemNotFound = -25300;

// The store's own text for a status; none for a status it does not know.
std::optional<QString> message(std::int32_t status);
}  // namespace SecretStoreStatus

struct SecretReadResult {
    std::int32_t status = SecretStoreStatus::itemNotFound;
    QByteArray data;  // the item's bytes when status is success
};

// Small secret items, each named by a service and an account. Implementations
// are thread-safe; calls on one item from several threads are not ordered
// against each other.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Stores data as the item, replacing any item of the same name. Readers see
    // the old bytes or the new ones, never a part of either. Returns success or
    // a failure status; after a failure the old item, if any, is unchanged.
    virtual std::int32_t write(const QString& service, const QString& account, const QByteArray& data) = 0;

    // success with the item's bytes, itemNotFound, or another failure status.
    virtual SecretReadResult read(const QString& service, const QString& account) const = 0;

    // success when the item exists, itemNotFound when not, another status when
    // it cannot be told. Does not read the item's bytes.
    virtual std::int32_t itemStatus(const QString& service, const QString& account) const = 0;

    // Deletes the item: success, itemNotFound, or another failure status.
    virtual std::int32_t remove(const QString& service, const QString& account) = 0;

    // This platform's backend: one file per item under the user's data folder.
    static std::shared_ptr<SecretStore> createDefault();
    // The same store kept in `folder` (the scratch folder of an automated run).
    static std::shared_ptr<SecretStore> createInFolder(const QString& folder);
};

}  // namespace kavra
