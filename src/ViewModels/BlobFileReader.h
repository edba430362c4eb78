#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class EncryptionManaging;

// The clips' blob files (images and their thumbnails) as the views read
// them: a file's bytes opened through the vault, so that no view holds the
// vault. A file that is not sealed, or that the vault cannot open (sealed
// while locked), is given as read. Blocking file reads: the views call it on
// their own pools, never on the GUI thread. Thread-safe.
class BlobFileReader {
public:
    // Reads a file's bytes; none when it cannot be read.
    using FileReader = std::function<std::optional<QByteArray>(const QString& path)>;

    // `vault` null: files are given as read. `files` empty: regular files
    // only (a FIFO or a device is never opened).
    explicit BlobFileReader(std::shared_ptr<const EncryptionManaging> vault, FileReader files = {});

    // The file's bytes, opened through the vault; none when it cannot be read.
    std::optional<QByteArray> read(const QString& path) const;

private:
    std::shared_ptr<const EncryptionManaging> vault_;
    FileReader files_;
};

}  // namespace kavra
