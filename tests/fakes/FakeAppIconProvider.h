/*
 * Serves icon bytes from an in-memory table that the test fills, and logs the ids looked up. One
 * mutex guards both the table and the log, so icons may be requested on a different thread from
 * the one that fills the table or reads the log.
 */
#pragma once

#include "Platform/AppIconProvider.h"

#include <QHash>
#include <QStringList>

#include <mutex>

namespace kavra {

// Icons the test chooses, by application id; remembers every id asked for.
class FakeAppIconProvider final : public AppIconProviding {
public:
    void setIcon(const QString& appId, const QByteArray& png) {
        const std::lock_guard guard(lock_);
        icons_.insert(appId, png);
    }
    QStringList requests() const {
        const std::lock_guard guard(lock_);
        return requests_;
    }

    std::optional<QByteArray> iconPNGData(const QString& appId, int) const override {
        const std::lock_guard guard(lock_);
        // Logged before the lookup, so an id without an icon is recorded too, and repeated
        // requests each add an entry.
        requests_.append(appId);
        const auto found = icons_.constFind(appId);
        if (found == icons_.cend()) return std::nullopt;
        return *found;
    }

    // The applications with an icon set.
    bool isInstalled(const QString& appId) const override {
        const std::lock_guard guard(lock_);
        return icons_.contains(appId);
    }

private:
    mutable std::mutex lock_;
    QHash<QString, QByteArray> icons_;
    mutable QStringList requests_;
};

}  // namespace kavra
