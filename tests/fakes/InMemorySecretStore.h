#pragma once

#include "Platform/SecretStore.h"

#include <QMap>
#include <QPair>

#include <mutex>

namespace kavra {

// A secret store held in memory, for tests. Failures can be injected per
// account. Thread-safe.
class InMemorySecretStore final : public SecretStore {
public:
    using ItemName = QPair<QString, QString>;  // service, account

    std::int32_t write(const QString& service, const QString& account, const QByteArray& data) override;
    SecretReadResult read(const QString& service, const QString& account) const override;
    std::int32_t itemStatus(const QString& service, const QString& account) const override;
    std::int32_t remove(const QString& service, const QString& account) override;

    // Every later write to account (any service) fails with status and changes
    // nothing; success clears the failure.
    void failWrites(const QString& account, std::int32_t status);

    // Every later read of account fails with status (its existence still shows).
    void failReads(const QString& account, std::int32_t status);

    // A copy of every item.
    QMap<ItemName, QByteArray> items() const;

private:
    mutable std::mutex mutex_;
    QMap<ItemName, QByteArray> items_;
    QMap<QString, std::int32_t> writeFailures_;
    QMap<QString, std::int32_t> readFailures_;
};

}  // namespace kavra
