#pragma once

// The cryptography of an encrypted history export: the file's salt, the key
// derived from the password, and the sealing of each clip line under
// associated data that names its index, so a sealed clip opens only at the
// position it was written for. Stateless; every function is thread-safe.

#include "Platform/SecureBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kavra::ClipboardStreamCrypto {

inline constexpr qint64 minimumIterations = 100000;
inline constexpr qint64 maximumIterations = 2000000;
inline constexpr qint64 exportIterations = 600000;
inline constexpr qsizetype minimumSaltSize = 16;
inline constexpr qsizetype saltSize = 16;

// count bytes of the secure random generator. Throws ClipboardStreamError
// invalidEncryptionMetadata when the generator fails.
QByteArray randomData(qsizetype count);

// The 32-byte key of PBKDF2-HMAC-SHA256 over the password's UTF-8 bytes as
// given (an empty password too). Throws ClipboardStreamError
// invalidEncryptionMetadata for a salt under 16 bytes, a count outside
// 100000...2000000 or a failed derivation.
SecureBytes deriveKey(const SecureBytes& passwordUtf8, const QByteArray& salt, qint64 iterations);

// The associated data of the clip line at index: a fixed five-letter label,
// then the index in decimal. Part of the file format: never change it.
QByteArray clipAssociatedData(qint64 index);

// The combined box (12-byte random nonce, ciphertext, 16-byte tag).
// Throws CryptoError.
QByteArray seal(QByteArrayView plaintext, const SecureBytes& key, QByteArrayView aad);

// The plaintext of a combined box. Throws CryptoError: incorrectParameterSize
// for fewer than 28 bytes, authenticationFailure for another key, other
// associated data or changed bytes.
QByteArray open(QByteArrayView box, const SecureBytes& key, QByteArrayView aad);

}  // namespace kavra::ClipboardStreamCrypto
