#pragma once

#include "Platform/SecretStore.h"

#include <functional>

namespace kavra {

// Secret items as files: folder/<service>/<account>, names percent-encoded.
// Folders are created 0700 and files 0600. A write goes to a temporary file
// in the same folder, is synced and then renamed over the item, so a crash
// leaves the old bytes or the new ones. Thread-safe; keeps no state but the
// folder's path.
class FileSecretStore final : public SecretStore {
public:
    // $XDG_DATA_HOME (~/.local/share) followed by "KavraClipboardManagerSecrets";
    // empty when there is no data folder.
    static QString defaultFolder();

    // Nothing is created until the first write. An empty folder (no data
    // folder could be found) makes every call fail with notAvailable.
    explicit FileSecretStore(QString folder);
    FileSecretStore(const FileSecretStore&) = delete;
    FileSecretStore& operator=(const FileSecretStore&) = delete;

    QString folder() const { return folder_; }

    std::int32_t write(const QString& service, const QString& account, const QByteArray& data) override;
    SecretReadResult read(const QString& service, const QString& account) const override;
    std::int32_t itemStatus(const QString& service, const QString& account) const override;
    std::int32_t remove(const QString& service, const QString& account) override;

    // Runs after a write's new bytes are synced and before they replace the
    // item (crash tests). Set before the store is shared between threads.
    void setBeforeReplaceHook(std::function<void()> hook) { beforeReplace_ = std::move(hook); }

private:
    QString folder_;
    std::function<void()> beforeReplace_;
};

}  // namespace kavra
