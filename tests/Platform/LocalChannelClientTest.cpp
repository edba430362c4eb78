// The command line's side of the channel: a listener that takes no
// connections (its backlog full) holds the client only as long as its bound.
#include "Platform/LocalChannelClient.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

using namespace kavra;
using namespace std::chrono_literals;

namespace {

sockaddr_un addressOf(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return address;
}

// A listening socket that accepts only when told, with every other
// connection left waiting in its full backlog.
class StalledListener {
public:
    explicit StalledListener(const QByteArray& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 0) != 0)
            ADD_FAILURE() << "listen: " << std::strerror(errno);
        // Connections until the kernel refuses one for want of room.
        for (int i = 0; i < 64; ++i) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                fillers_.push_back(client);
                continue;
            }
            const int error = errno;
            ::close(client);
            if (error != EAGAIN) ADD_FAILURE() << "filler: " << std::strerror(error);
            return;
        }
        ADD_FAILURE() << "the backlog never filled";
    }
    ~StalledListener() {
        close();
        for (const int fd : fillers_) ::close(fd);
    }
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    // Takes the connection next in the backlog, waiting up to `bound` for one; -1 without.
    int accept(std::chrono::milliseconds bound) {
        pollfd entry{.fd = fd_, .events = POLLIN, .revents = 0};
        if (::poll(&entry, 1, static_cast<int>(bound.count())) != 1) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    std::size_t fillers() const { return fillers_.size(); }
    // Wakes a connect that the kernel holds for room, as the end of an instance does.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    std::vector<int> fillers_;
};

std::future<LocalChannelOutcome> exchangeLater(const QByteArray& path, std::chrono::milliseconds bound,
                                               QByteArray* received) {
    return std::async(std::launch::async, [path, bound, received] {
        return exchangeOverLocalChannel(path.toStdString(), "request\n", bound, [received](const char* data, std::size_t size) {
            received->append(data, static_cast<qsizetype>(size));
            return true;
        });
    });
}

}  // namespace

TEST(LocalChannelClient, AFullBacklogHoldsTheClientOnlyForItsBound) {
    test::TempDir folder;
    const QByteArray path = folder.filePath(QStringLiteral("stalled.socket")).toLocal8Bit();
    StalledListener listener(path);
    ASSERT_GT(listener.fillers(), 0U);
    QByteArray received;
    std::future<LocalChannelOutcome> outcome = exchangeLater(path, 300ms, &received);
    // A blocking connect would wait here until the listener goes.
    const bool ended = outcome.wait_for(30s) == std::future_status::ready;
    listener.close();
    const LocalChannelOutcome result = outcome.get();
    EXPECT_TRUE(ended) << "the client waited for room in the backlog beyond its bound";
    EXPECT_EQ(result.kind, LocalChannelOutcome::Kind::timedOut);
    EXPECT_TRUE(received.isEmpty());
}

TEST(LocalChannelClient, AClientWaitingForRoomGetsThroughOnceTheListenerTakesItsBacklog) {
    test::TempDir folder;
    const QByteArray path = folder.filePath(QStringLiteral("stalled.socket")).toLocal8Bit();
    StalledListener listener(path);
    QByteArray received;
    std::future<LocalChannelOutcome> outcome = exchangeLater(path, 20s, &received);
    for (std::size_t i = 0; i < listener.fillers(); ++i) {
        const int taken = listener.accept(20s);
        ASSERT_GE(taken, 0);
        ::close(taken);
    }
    const int served = listener.accept(20s);
    ASSERT_GE(served, 0) << "the client gave up while the listener had room";
    char request[64] = {};
    pollfd entry{.fd = served, .events = POLLIN, .revents = 0};
    ASSERT_EQ(::poll(&entry, 1, 20000), 1);
    EXPECT_EQ(QByteArray(request, static_cast<qsizetype>(::read(served, request, sizeof request))), "request\n");
    ASSERT_EQ(::write(served, "answer", 6), 6);
    ::close(served);
    EXPECT_EQ(outcome.get().kind, LocalChannelOutcome::Kind::answered);
    EXPECT_EQ(received, "answer");
}
