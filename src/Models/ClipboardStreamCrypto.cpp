/*
 * Puts the platform's cryptography behind the export format's own limits. A failed random draw or
 * key derivation surfaces as one ClipboardStreamError, while seal and open pass CryptoError on.
 * Each clip is sealed with the derived key and clipAssociatedData of its index, and open needs
 * that same pair.
 */
#include "Models/ClipboardStreamCrypto.h"

#include "Models/ClipboardStreamError.h"
#include "Platform/Crypto.h"

namespace kavra::ClipboardStreamCrypto {
namespace {

[[noreturn]] void invalidMetadata() {
    throw ClipboardStreamError(ClipboardStreamError::Code::invalidEncryptionMetadata);
}

}  // namespace

QByteArray randomData(qsizetype count) {
    if (count < 0) invalidMetadata();
    auto bytes = Crypto::randomData(static_cast<std::size_t>(count));
    if (!bytes) invalidMetadata();
    return std::move(*bytes);
}

SecureBytes deriveKey(const SecureBytes& passwordUtf8, const QByteArray& salt, qint64 iterations) {
    // Runs before the cast to 32 bits below, which these bounds keep lossless.
    if (salt.size() < minimumSaltSize || iterations < minimumIterations || iterations > maximumIterations)
        invalidMetadata();
    auto key = Crypto::pbkdf2HmacSha256(passwordUtf8, salt, static_cast<std::uint32_t>(iterations), Crypto::kKeySize);
    if (!key) invalidMetadata();
    return std::move(*key);
}

// Index 12 gives "kvclp12".
QByteArray clipAssociatedData(qint64 index) { return QByteArrayLiteral("kvclp") + QByteArray::number(index); }

QByteArray seal(QByteArrayView plaintext, const SecureBytes& key, QByteArrayView aad) {
    return Crypto::sealAesGcm(key, plaintext, aad);
}

QByteArray open(QByteArrayView box, const SecureBytes& key, QByteArrayView aad) {
    return Crypto::openAesGcm(key, box, aad);
}

}  // namespace kavra::ClipboardStreamCrypto
