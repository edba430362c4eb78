/*
 * Zeroes key bytes before their buffer is freed or replaced, through OPENSSL_cleanse, which the
 * compiler does not drop as it may a plain memset.
 */
#include "Platform/SecureBytes.h"

#include <openssl/crypto.h>

namespace kavra {

SecureBytes& SecureBytes::operator=(const SecureBytes& other) {
    if (this != &other) {
        // Vector assignment could free or partly overwrite the old buffer without zeroing it, so
        // the wipe comes first.
        wipe();
        bytes_ = other.bytes_;
    }
    return *this;
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

bool SecureBytes::operator==(const SecureBytes& other) const {
    return bytes_.size() == other.bytes_.size() &&
           CRYPTO_memcmp(bytes_.data(), other.bytes_.data(), bytes_.size()) == 0;
}

void SecureBytes::wipe() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    // Swapping with an empty vector frees the storage, which clear() would keep allocated.
    decltype(bytes_)().swap(bytes_);
}

void secureWipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) {
        bytes.detach();
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
    bytes.truncate(0);
}

}  // namespace kavra
