#pragma once

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace kavra {

// Bytes of key material that are wiped (OPENSSL_cleanse) when dropped.
// Copies are independent and each is wiped on its own. Not thread-safe.
class SecureBytes {
public:
    SecureBytes() = default;
    explicit SecureBytes(std::size_t size) : bytes_(size) {}
    SecureBytes(const unsigned char* data, std::size_t size) : bytes_(data, data + size) {}
    static SecureBytes fromByteArray(const QByteArray& bytes) {
        return SecureBytes(reinterpret_cast<const unsigned char*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()));
    }

    SecureBytes(const SecureBytes&) = default;
    SecureBytes& operator=(const SecureBytes& other);
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;
    ~SecureBytes() { wipe(); }

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }

    // A plain copy; the caller owns wiping it (use for I/O boundaries only).
    QByteArray toByteArray() const {
        return QByteArray(reinterpret_cast<const char*>(bytes_.data()), static_cast<qsizetype>(bytes_.size()));
    }

    bool operator==(const SecureBytes& other) const;

    // Zeroes and empties the buffer.
    void wipe();

private:
    std::vector<unsigned char> bytes_;
};

// Zeroes a QByteArray's buffer in place (for transient copies of secrets).
void secureWipe(QByteArray& bytes);

}  // namespace kavra
