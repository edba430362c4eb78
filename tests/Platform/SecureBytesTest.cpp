// Key material must be zero by the time its memory goes back to the heap, on
// every path that lets go of a buffer.
#include "Platform/SecureBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace kavra;

namespace {

// Every buffer SecureBytes frees while one lives, as its bytes were then.
class ReleasedBuffers {
public:
    ReleasedBuffers() {
        released().clear();
        SecureBytes::Allocator::releaseObserver().store(
            [](const unsigned char* bytes, std::size_t size) { released().emplace_back(bytes, bytes + size); });
    }
    ~ReleasedBuffers() { SecureBytes::Allocator::releaseObserver().store(nullptr); }
    ReleasedBuffers(const ReleasedBuffers&) = delete;
    ReleasedBuffers& operator=(const ReleasedBuffers&) = delete;

    // The buffers freed so far that held anything but zeros.
    std::size_t unwiped() const {
        return static_cast<std::size_t>(std::count_if(released().begin(), released().end(), [](const auto& bytes) {
            return std::any_of(bytes.begin(), bytes.end(), [](unsigned char byte) { return byte != 0; });
        }));
    }
    std::size_t count() const { return released().size(); }

private:
    static std::vector<std::vector<unsigned char>>& released() {
        static std::vector<std::vector<unsigned char>> buffers;
        return buffers;
    }
};

SecureBytes key(unsigned char fill) {
    SecureBytes bytes(32);
    std::fill(bytes.data(), bytes.data() + bytes.size(), fill);
    return bytes;
}

}  // namespace

TEST(SecureBytes, EveryBufferIsZeroWhenFreed) {
    const ReleasedBuffers buffers;
    { const SecureBytes dropped = key(0xA1); }
    {
        SecureBytes wiped = key(0xA2);
        wiped.wipe();
        EXPECT_TRUE(wiped.empty());
    }
    {
        SecureBytes target = key(0xA3);
        target = key(0xA4);  // the old bytes of target go, then the moved-from temporary
    }
    {
        SecureBytes target = key(0xA5);
        const SecureBytes source = key(0xA6);
        target = source;  // copy-assigned over
    }
    {
        const SecureBytes original = key(0xA7);
        const SecureBytes copy = original;  // NOLINT: the copy must be wiped on its own
    }
    EXPECT_GE(buffers.count(), 7u);
    EXPECT_EQ(buffers.unwiped(), 0u);
}

TEST(SecureBytes, TransientCopiesAreZeroedInPlace) {
    QByteArray secret(48, 'k');
    const char* buffer = secret.constData();
    secureWipe(secret);
    EXPECT_TRUE(secret.isEmpty());
    ASSERT_EQ(secret.constData(), buffer);  // the same buffer, still owned by secret
    EXPECT_TRUE(std::all_of(buffer, buffer + 48, [](char byte) { return byte == 0; }));

    // Bytes shared with another owner are that owner's: only the copy is wiped.
    QByteArray shared(16, 's');
    const QByteArray other = shared;
    secureWipe(shared);
    EXPECT_EQ(other, QByteArray(16, 's'));
}
