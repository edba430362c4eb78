/*
 * Drives a ClipboardStreamWriter into a byte array, with each varying input taken from a spec. For
 * an encrypted mode the key is derived first, and the salt and iteration count behind it go into
 * the header. The writer then hands finished lines to one callback and plaintext to seal to
 * another, which numbers its nonces from zero in each file. Equal clips and specs therefore give
 * equal bytes.
 */
#pragma once

// History export files made in memory from given clips, with a fixed time,
// version, salt and nonces, so that their bytes can be compared with golden
// files and altered line by line.

#include "Models/ClipboardStreamCrypto.h"
#include "Models/ClipboardStreamIO.h"
#include "Platform/Crypto.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace kavra::test {

// The password, salt and iterations are read only when the mode is encrypted; with the default
// plain mode, changing them has no effect.
struct ExportFileSpec {
    ClipboardExportMode mode = ClipboardExportMode::plain;
    QByteArray password = "correct horse";
    QByteArray salt = "0123456789abcdef";
    qint64 iterations = 100000;
    qint64 exportedAt = 1767225600000;
    QString appVersion = QStringLiteral("1.4.0");
    std::optional<QString> bundleIdentifier = QStringLiteral("app.kavra.ClipboardManager");
};

// The nonce of clip `index` in test files: "nonce" and the index in 7 digits.
inline QByteArray testNonce(qint64 index) { return "nonce" + QByteArray::number(index).rightJustified(7, '0'); }

inline QByteArray exportFileBytes(const QList<MigratableClip>& clips, const ExportFileSpec& spec = {}) {
    std::optional<SecureBytes> key;
    std::optional<ClipboardStreamEncryptionMetadata> encryption;
    if (isEncrypted(spec.mode)) {
        // Key and metadata must use the same salt and iterations, or a reader deriving the key
        // from the header would get a different one.
        key = ClipboardStreamCrypto::deriveKey(SecureBytes::fromByteArray(spec.password), spec.salt, spec.iterations);
        encryption = ClipboardStreamEncryptionMetadata{ClipboardStreamEncryptionMetadata::pbkdf2Name, spec.iterations,
                                                       QString::fromLatin1(spec.salt.toBase64()),
                                                       ClipboardStreamEncryptionMetadata::aesGcmName};
    }
    QByteArray out;
    // The callbacks hold out and index by reference, so both are declared before the writer and
    // outlive it.
    qint64 index = 0;
    ClipboardStreamWriter writer(
        [&out](QByteArrayView line) { out.append(line); },
        {.header = ClipboardStreamHeaderRecord::make({.mode = spec.mode,
                                                      .encryption = encryption,
                                                      .exportedAt = spec.exportedAt,
                                                      .appVersion = spec.appVersion,
                                                      .bundleIdentifier = spec.bundleIdentifier}),
         .key = key,
         .seal = [&index](QByteArrayView plaintext, const SecureBytes& sealKey, QByteArrayView aad) {
             // The index goes up with each sealing, so the first nonce is nonce0000000, 12 bytes
             // long. From index 10000000 on it would grow to 13.
             return Crypto::sealAesGcmWithNonce(sealKey, testNonce(index++), plaintext, aad);
         }});
    // The order is fixed: header, clips in list order, trailer.
    writer.writeHeader();
    for (const MigratableClip& clip : clips) writer.writeClip(clip);
    writer.writeTrailer();
    return out;
}

// Replaces an existing file. A short or failed write gives false, since write() then returns a
// smaller count or -1.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace kavra::test
