#pragma once

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace kavra {

// The allocator of SecureBytes: the standard one, except that tests may look
// at every buffer just before it is freed (to see that it was wiped).
template <typename T>
struct ObservedReleaseAllocator {
    using value_type = T;
    using ReleaseObserver = void (*)(const unsigned char* bytes, std::size_t size);

    ObservedReleaseAllocator() = default;
    template <typename U>
    ObservedReleaseAllocator(const ObservedReleaseAllocator<U>&) {}  // NOLINT: converting, as allocators are

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* pointer, std::size_t count) {
        if (const ReleaseObserver observer = releaseObserver().load())
            observer(reinterpret_cast<const unsigned char*>(pointer), count * sizeof(T));
        std::allocator<T>().deallocate(pointer, count);
    }
    // Tests only; any thread. Null stops observing.
    static std::atomic<ReleaseObserver>& releaseObserver() {
        static std::atomic<ReleaseObserver> observer{nullptr};
        return observer;
    }

    friend bool operator==(const ObservedReleaseAllocator&, const ObservedReleaseAllocator&) { return true; }
};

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

    // Zeroes the buffer, then frees it.
    void wipe();

    using Allocator = ObservedReleaseAllocator<unsigned char>;

private:
    std::vector<unsigned char, Allocator> bytes_;
};

// Zeroes a QByteArray's buffer in place (for transient copies of secrets) and
// empties it; a buffer shared with another QByteArray is left to that one.
// The zeroed buffer stays with bytes until it is released.
void secureWipe(QByteArray& bytes);

}  // namespace kavra
