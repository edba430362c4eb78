#pragma once

#include "Platform/SecureBytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace kavra {

// A failure of the cryptography layer: a malformed sealed box, a failed
// authentication, a key of the wrong size or an error of the library itself.
class CryptoError : public std::exception {
public:
    enum class Code {
        incorrectKeySize,        // the key is not 32 bytes
        incorrectParameterSize,  // a sealed box shorter than nonce + tag
        authenticationFailure,   // the tag does not match: another key or changed bytes
        underlyingFailure,       // the library (or its random generator) failed
    };

    explicit CryptoError(Code code) : code_(code) {}
    Code code() const { return code_; }
    const char* what() const noexcept override;

private:
    Code code_;
};

// AES-256-GCM sealing, PBKDF2-HMAC-SHA256 and secure random bytes.
// Every function is thread-safe and keeps no state between calls.
namespace Crypto {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
// A sealed box is nonce, ciphertext, tag: this many bytes longer than its plaintext.
inline constexpr std::size_t kSealOverhead = kNonceSize + kTagSize;

// The SHA-256 digest of bytes (32 bytes), through the library's code for the
// processor (several times Qt's own on a large text). Throws CryptoError
// (underlyingFailure) only when the library cannot allocate its context.
QByteArray sha256(QByteArrayView bytes);

// count bytes from the system's secure random generator, or none when it fails.
std::optional<QByteArray> randomData(std::size_t count);
std::optional<SecureBytes> randomSecureBytes(std::size_t count);

// PBKDF2 (RFC 8018) with HMAC-SHA256 over the password bytes exactly as given.
// None when the library fails or the count cannot be used: 0, or above
// 2147483647 (the largest count the library takes).
std::optional<SecureBytes> pbkdf2HmacSha256(const SecureBytes& password, const QByteArray& salt,
                                            std::uint32_t iterations, std::size_t keyLength);

// The combined AES-256-GCM box of plaintext: a fresh random 12-byte nonce, the
// ciphertext and the 16-byte tag; aad (none when empty) is authenticated,
// not stored. Throws CryptoError (incorrectKeySize, underlyingFailure).
QByteArray sealAesGcm(const SecureBytes& key, QByteArrayView plaintext, QByteArrayView aad = {});

// As sealAesGcm with the given 12-byte nonce, for known-answer checks only:
// a nonce used twice under one key gives the key away. Throws CryptoError
// (incorrectParameterSize for another nonce size, incorrectKeySize,
// underlyingFailure).
QByteArray sealAesGcmWithNonce(const SecureBytes& key, QByteArrayView nonce, QByteArrayView plaintext,
                               QByteArrayView aad = {});

// Opens a combined box sealed by sealAesGcm with the same aad. Throws CryptoError:
// incorrectParameterSize for fewer than 28 bytes, authenticationFailure when
// the tag does not match, incorrectKeySize, underlyingFailure.
QByteArray openAesGcm(const SecureBytes& key, QByteArrayView box, QByteArrayView aad = {});

// The same, for a box whose plaintext is key material.
SecureBytes openAesGcmSecure(const SecureBytes& key, QByteArrayView box);

// Opens many boxes under one key through one cipher context, so the key is
// expanded once instead of once per box; each open is exactly openAesGcm. Not
// thread-safe; the expanded key is wiped when the opener is dropped.
class AesGcmOpener {
public:
    // Throws CryptoError (incorrectKeySize, underlyingFailure).
    explicit AesGcmOpener(const SecureBytes& key);
    ~AesGcmOpener();
    AesGcmOpener(const AesGcmOpener&) = delete;
    AesGcmOpener& operator=(const AesGcmOpener&) = delete;

    // As openAesGcm(key, box).
    QByteArray open(QByteArrayView box);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// Seals many boxes under one key through one cipher context, each exactly as
// sealAesGcm does (a fresh random nonce per box). The nonces are drawn from
// the secure generator a few hundred at a time. Not thread-safe; the expanded
// key is wiped when the sealer is dropped.
class AesGcmSealer {
public:
    // Throws CryptoError (incorrectKeySize, underlyingFailure).
    explicit AesGcmSealer(const SecureBytes& key);
    ~AesGcmSealer();
    AesGcmSealer(const AesGcmSealer&) = delete;
    AesGcmSealer& operator=(const AesGcmSealer&) = delete;

    // As sealAesGcm(key, plaintext, aad).
    QByteArray seal(QByteArrayView plaintext, QByteArrayView aad = {});

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace Crypto
}  // namespace kavra
