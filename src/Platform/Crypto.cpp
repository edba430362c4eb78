/*
 * Seals and opens AES-256-GCM boxes through OpenSSL, and provides SHA-256, random bytes and PBKDF2
 * key derivation. Sealing and opening share one path: newContext loads the key, then sealWith or
 * openWith sets the box's nonce, feeds the associated data, runs the text through update and
 * finishes with the tag. The free functions make a context for each call, while AesGcmOpener and
 * AesGcmSealer keep one and only change the nonce. Box operations report failure by throwing
 * CryptoError; the random and PBKDF2 functions return an empty optional.
 */
#include "Platform/Crypto.h"

#include "Platform/PayloadBuffer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace kavra {

const char* CryptoError::what() const noexcept {
    switch (code_) {
        case Code::incorrectKeySize: return "The key does not have the size the cipher needs.";
        case Code::incorrectParameterSize: return "The sealed data is too short to be a sealed box.";
        case Code::authenticationFailure: return "The sealed data failed authentication: wrong key or damaged data.";
        case Code::underlyingFailure: return "The cryptography library reported an error.";
    }
    // Reached only by a code value outside the enum.
    return "Cryptography error.";
}

namespace Crypto {
namespace {

// Lets unique_ptr free the context on each way out, exceptions included; freeing it also clears
// the expanded key.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Fetched once: an implicit fetch at every init costs more than sealing a small payload.
const EVP_CIPHER* aes256Gcm() {
    // The static is initialised once even when threads race for it. The fetched cipher is kept for
    // the life of the process, and the built-in one stands in when the fetch fails.
    static const EVP_CIPHER* const cipher = [] {
        const EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
        return fetched ? fetched : EVP_aes_256_gcm();
    }();
    return cipher;
}

// EVP lengths are ints: feed larger buffers in slices.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;

CipherContext newContext(const SecureBytes& key, const unsigned char* nonce, bool encrypt) {
    // The library reads 32 bytes from the key pointer without knowing the buffer's size, so the
    // size must be checked before the init. A null nonce loads the key alone and leaves the nonce
    // to a later init.
    if (key.size() != kKeySize) throw CryptoError(CryptoError::Code::incorrectKeySize);
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex2(context.get(), aes256Gcm(), key.data(), nonce, encrypt ? 1 : 0, nullptr) != 1) {
        throw CryptoError(CryptoError::Code::underlyingFailure);
    }
    return context;
}

void update(EVP_CIPHER_CTX* context, const unsigned char* in, std::size_t size, unsigned char* out) {
    // GCM gives out as many bytes as it takes in, so any other count is an error. A text of 2.5
    // GiB goes through as slices of 1, 1 and 0.5 GiB; an empty one makes no call.
    while (size > 0) {
        const std::size_t slice = size < kMaxSlice ? size : kMaxSlice;
        int written = 0;
        if (EVP_CipherUpdate(context, out, &written, in, static_cast<int>(slice)) != 1 ||
            static_cast<std::size_t>(written) != slice) {
            throw CryptoError(CryptoError::Code::underlyingFailure);
        }
        in += slice;
        out += slice;
        size -= slice;
    }
}

// Authenticates associated data, which must come before the text.
void addAssociatedData(EVP_CIPHER_CTX* context, QByteArrayView aad) {
    if (aad.isEmpty()) return;
    int written = 0;
    // A null output pointer is what marks the input as associated data. It goes in with a single
    // call, so a size above INT_MAX is refused, not sliced.
    if (aad.size() > INT_MAX ||
        EVP_CipherUpdate(context, nullptr, &written, reinterpret_cast<const unsigned char*>(aad.data()),
                         static_cast<int>(aad.size())) != 1)
        throw CryptoError(CryptoError::Code::underlyingFailure);
}

// Opens box into out (box.size() - 28 bytes, allocated by the caller) with
// a context that holds the key; the box's nonce is set here.
void openWith(EVP_CIPHER_CTX* context, QByteArrayView box, unsigned char* out, QByteArrayView aad = {}) {
    // Must come before the subtraction below, which is unsigned: 27 - 28 would wrap to a huge text
    // size.
    if (static_cast<std::size_t>(box.size()) < kSealOverhead)
        throw CryptoError(CryptoError::Code::incorrectParameterSize);
    const auto* bytes = reinterpret_cast<const unsigned char*>(box.data());
    // A 40-byte box has 12 bytes of text: the nonce is bytes 0 to 11, the text 12 to 23 and the
    // tag 24 to 39.
    const std::size_t textSize = static_cast<std::size_t>(box.size()) - kSealOverhead;
    // Null cipher and key keep the ones already loaded; only the nonce changes and the GCM state
    // starts over. This is what lets one context serve many boxes.
    if (EVP_CipherInit_ex2(context, nullptr, nullptr, bytes, 0, nullptr) != 1)
        throw CryptoError(CryptoError::Code::underlyingFailure);
    addAssociatedData(context, aad);
    update(context, bytes + kNonceSize, textSize, out);
    unsigned char tag[kTagSize];
    // The control call takes a mutable pointer and the box is a read-only view, so it gets a copy
    // of the tag.
    std::copy_n(bytes + kNonceSize + textSize, kTagSize, tag);
    int finalBytes = 0;
    if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) != 1) {
        throw CryptoError(CryptoError::Code::underlyingFailure);
    }
    // The tag is compared only here, when out already holds the decrypted text. On a mismatch that
    // text is unauthenticated, so it is wiped before the throw.
    if (EVP_DecryptFinal_ex(context, out + textSize, &finalBytes) != 1) {
        if (textSize > 0) OPENSSL_cleanse(out, textSize);
        throw CryptoError(CryptoError::Code::authenticationFailure);
    }
}

void openInto(const SecureBytes& key, QByteArrayView box, unsigned char* out, QByteArrayView aad = {}) {
    // Checked ahead of the key, so a short box is reported as such even when the key size is wrong
    // too.
    if (static_cast<std::size_t>(box.size()) < kSealOverhead)
        throw CryptoError(CryptoError::Code::incorrectParameterSize);
    CipherContext context = newContext(key, nullptr, false);
    openWith(context.get(), box, out, aad);
}

// Seals into a box whose first 12 bytes already hold the nonce, with a
// context that holds the key; the nonce is set here.
void sealWith(EVP_CIPHER_CTX* context, QByteArray& box, QByteArrayView plaintext, QByteArrayView aad) {
    const std::size_t textSize = static_cast<std::size_t>(plaintext.size());
    auto* out = reinterpret_cast<unsigned char*>(box.data());
    // The nonce is read from the start of the box itself; the text and tag are then written behind
    // it.
    if (EVP_CipherInit_ex2(context, nullptr, nullptr, out, 1, nullptr) != 1)
        throw CryptoError(CryptoError::Code::underlyingFailure);
    addAssociatedData(context, aad);
    update(context, reinterpret_cast<const unsigned char*>(plaintext.data()), textSize, out + kNonceSize);
    int finalBytes = 0;
    // The tag exists only once the encryption is finished, so the order of these two calls
    // matters. GCM adds no padding, so the final call writes no text and the tag goes directly
    // after the ciphertext.
    if (EVP_EncryptFinal_ex(context, out + kNonceSize + textSize, &finalBytes) != 1 ||
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), out + kNonceSize + textSize) !=
            1) {
        throw CryptoError(CryptoError::Code::underlyingFailure);
    }
}

QByteArray sealInto(const SecureBytes& key, QByteArray box, QByteArrayView plaintext, QByteArrayView aad) {
    CipherContext context = newContext(key, nullptr, true);
    sealWith(context.get(), box, plaintext, aad);
    return box;
}

}  // namespace

QByteArray sha256(QByteArrayView bytes) {
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()),
                   &length, EVP_sha256(), nullptr) != 1 ||
        length != 32)
        throw CryptoError(CryptoError::Code::underlyingFailure);
    return digest;
}

std::optional<QByteArray> randomData(std::size_t count) {
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    // The generator takes an int, so a larger count is refused before the cast could change it.
    if (count > INT_MAX || RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<SecureBytes> randomSecureBytes(std::size_t count) {
    SecureBytes bytes(count);
    if (count > INT_MAX || RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) return std::nullopt;
    return bytes;
}

std::optional<SecureBytes> pbkdf2HmacSha256(const SecureBytes& password, const QByteArray& salt,
                                            std::uint32_t iterations, std::size_t keyLength) {
    // These values are cast to int below, where a larger one would not survive; zero iterations
    // are refused as well.
    if (iterations == 0 || iterations > INT_MAX || password.size() > INT_MAX || keyLength > INT_MAX) {
        return std::nullopt;
    }
    SecureBytes key(keyLength);
    // A zero-length password still needs a valid pointer.
    static const char empty = 0;
    const char* passwordBytes = password.empty() ? &empty : reinterpret_cast<const char*>(password.data());
    if (PKCS5_PBKDF2_HMAC(passwordBytes, static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          static_cast<int>(iterations), EVP_sha256(), static_cast<int>(keyLength), key.data()) != 1) {
        return std::nullopt;
    }
    return key;
}

QByteArray sealAesGcm(const SecureBytes& key, QByteArrayView plaintext, QByteArrayView aad) {
    // Left uninitialised because nonce, ciphertext and tag together fill it: 100 bytes of
    // plaintext make a box of 128.
    QByteArray box(plaintext.size() + static_cast<qsizetype>(kSealOverhead), Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(box.data()), static_cast<int>(kNonceSize)) != 1)
        throw CryptoError(CryptoError::Code::underlyingFailure);
    return sealInto(key, std::move(box), plaintext, aad);
}

QByteArray sealAesGcmWithNonce(const SecureBytes& key, QByteArrayView nonce, QByteArrayView plaintext,
                               QByteArrayView aad) {
    // The copy below reads exactly 12 bytes, so a shorter nonce would be read past its end.
    if (static_cast<std::size_t>(nonce.size()) != kNonceSize)
        throw CryptoError(CryptoError::Code::incorrectParameterSize);
    QByteArray box(plaintext.size() + static_cast<qsizetype>(kSealOverhead), Qt::Uninitialized);
    std::copy_n(nonce.data(), kNonceSize, box.data());
    return sealInto(key, std::move(box), plaintext, aad);
}

QByteArray openAesGcm(const SecureBytes& key, QByteArrayView box, QByteArrayView aad) {
    // Negative for a box under 28 bytes; openInto then throws before it writes to the buffer.
    const qsizetype textSize = box.size() - static_cast<qsizetype>(kSealOverhead);
    QByteArray plaintext = residentPayload(textSize);
    openInto(key, box, reinterpret_cast<unsigned char*>(plaintext.data()), aad);
    return plaintext;
}

SecureBytes openAesGcmSecure(const SecureBytes& key, QByteArrayView box) {
    const qsizetype textSize = box.size() - static_cast<qsizetype>(kSealOverhead);
    // Clamped because a negative size would turn into a huge one as size_t. The short box itself
    // is refused by openInto.
    SecureBytes plaintext(static_cast<std::size_t>(textSize > 0 ? textSize : 0));
    openInto(key, box, plaintext.data());
    return plaintext;
}

struct AesGcmOpener::Context {
    CipherContext cipher;
};

AesGcmOpener::AesGcmOpener(const SecureBytes& key) : context_(new Context{newContext(key, nullptr, false)}) {}

// Defined here, where Context is a complete type, since unique_ptr needs that to delete it.
AesGcmOpener::~AesGcmOpener() = default;

QByteArray AesGcmOpener::open(QByteArrayView box) {
    const qsizetype textSize = box.size() - static_cast<qsizetype>(kSealOverhead);
    QByteArray plaintext = residentPayload(textSize);
    // The nonce init in openWith resets the cipher state, so nothing of an earlier box carries
    // over into this one.
    openWith(context_->cipher.get(), box, reinterpret_cast<unsigned char*>(plaintext.data()));
    return plaintext;
}

struct AesGcmSealer::Context {
    CipherContext cipher;
    // Random bytes not handed out yet; a nonce is never taken twice.
    unsigned char nonces[kNonceSize * 256] = {};
    // Starting at the end marks the pool as empty, so the first seal fills it. It holds 3,072
    // bytes, enough for 256 boxes.
    std::size_t next = sizeof(nonces);
};

AesGcmSealer::AesGcmSealer(const SecureBytes& key) : context_(std::make_unique<Context>()) {
    context_->cipher = newContext(key, nullptr, true);
}

AesGcmSealer::~AesGcmSealer() = default;

QByteArray AesGcmSealer::seal(QByteArrayView plaintext, QByteArrayView aad) {
    Context& context = *context_;
    if (context.next == sizeof(context.nonces)) {
        // If this fails, next still points at the end, so a later seal draws again and does not
        // use what is in the pool.
        if (RAND_bytes(context.nonces, static_cast<int>(sizeof(context.nonces))) != 1)
            throw CryptoError(CryptoError::Code::underlyingFailure);
        context.next = 0;
    }
    QByteArray box(plaintext.size() + static_cast<qsizetype>(kSealOverhead), Qt::Uninitialized);
    std::copy_n(context.nonces + context.next, kNonceSize, box.data());
    // The nonce is wiped and passed over before the sealing starts, so a seal that throws uses it
    // up and the next box gets another.
    OPENSSL_cleanse(context.nonces + context.next, kNonceSize);
    context.next += kNonceSize;
    sealWith(context.cipher.get(), box, plaintext, aad);
    return box;
}

}  // namespace Crypto
}  // namespace kavra
