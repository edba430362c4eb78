/*
 * Keeps items in a map keyed by service and account, and scripted failure statuses in two maps
 * keyed by account alone, all under one mutex. write() and read() look up their failure before
 * they touch the items, while itemStatus() and remove() never consult the failures.
 */
#include "fakes/InMemorySecretStore.h"

namespace kavra {

std::int32_t InMemorySecretStore::write(const QString& service, const QString& account, const QByteArray& data) {
    std::lock_guard lock(mutex_);
    // An account with no scripted failure yields success, which has to be zero for the condition
    // to fall through to the insert.
    if (const auto failure = writeFailures_.value(account, SecretStoreStatus::success)) return failure;
    items_.insert({service, account}, data);
    return SecretStoreStatus::success;
}

SecretReadResult InMemorySecretStore::read(const QString& service, const QString& account) const {
    std::lock_guard lock(mutex_);
    // Checked before the lookup, so a scripted failure is reported even for an item that does not
    // exist.
    if (const auto failure = readFailures_.value(account, SecretStoreStatus::success)) return {failure, {}};
    const auto found = items_.constFind({service, account});
    if (found == items_.cend()) return {SecretStoreStatus::itemNotFound, {}};
    return {SecretStoreStatus::success, *found};
}

std::int32_t InMemorySecretStore::itemStatus(const QString& service, const QString& account) const {
    std::lock_guard lock(mutex_);
    return items_.contains({service, account}) ? SecretStoreStatus::success : SecretStoreStatus::itemNotFound;
}

std::int32_t InMemorySecretStore::remove(const QString& service, const QString& account) {
    std::lock_guard lock(mutex_);
    return items_.remove({service, account}) > 0 ? SecretStoreStatus::success : SecretStoreStatus::itemNotFound;
}

namespace {

// Takes no lock itself; the caller must hold mutex_. Success erases the entry, so the maps hold
// nothing but real failures.
void setFailure(QMap<QString, std::int32_t>& failures, const QString& account, std::int32_t status) {
    if (status == SecretStoreStatus::success) {
        failures.remove(account);
    } else {
        failures.insert(account, status);
    }
}

}  // namespace

void InMemorySecretStore::failWrites(const QString& account, std::int32_t status) {
    std::lock_guard lock(mutex_);
    setFailure(writeFailures_, account, status);
}

void InMemorySecretStore::failReads(const QString& account, std::int32_t status) {
    std::lock_guard lock(mutex_);
    setFailure(readFailures_, account, status);
}

QMap<InMemorySecretStore::ItemName, QByteArray> InMemorySecretStore::items() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so later writes do not change what the test holds.
    return items_;
}

}  // namespace kavra
