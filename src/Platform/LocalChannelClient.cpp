#include "Platform/LocalChannelClient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kavra {

namespace {

using Kind = LocalChannelOutcome::Kind;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// True once the descriptor is ready for `events`; false at the bound or on an error (errno set).
bool waitFor(int fd, short events, std::chrono::milliseconds bound) {
    pollfd entry{.fd = fd, .events = events, .revents = 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, static_cast<int>(bound.count()));
        if (ready > 0) return true;
        if (ready == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

// Connects the non-blocking socket, trying again while the listener's
// backlog is full (EAGAIN), ever less often, until `bound` has passed: then
// false with errno ETIMEDOUT. False with errno set on any other failure.
bool connectWithinBound(int fd, const sockaddr_un& address, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            errno = ETIMEDOUT;
            return false;
        }
        ::poll(nullptr, 0, static_cast<int>(std::min(pause, left).count()));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

LocalChannelOutcome failure(int error) {
    return {.kind = error == ETIMEDOUT ? Kind::timedOut : Kind::failed, .error = error};
}

}  // namespace

LocalChannelOutcome exchangeOverLocalChannel(const QByteArray& path, const QByteArray& request,
                                             std::chrono::milliseconds idleBound,
                                             const std::function<bool(const char* data, std::size_t size)>& onData) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return {.kind = Kind::unreachable, .error = ENAMETOOLONG};
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));

    // Non-blocking from the start: a blocking connect waits without end
    // while the listener's backlog is full (an instance that does not accept).
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) return failure(errno);
    if (!connectWithinBound(socket.get(), address, idleBound)) {
        if (errno == ENOENT || errno == ECONNREFUSED) return {.kind = Kind::noListener, .error = errno};
        if (errno == ETIMEDOUT) return failure(errno);
        return {.kind = Kind::unreachable, .error = errno};
    }

    for (qsizetype sent = 0; sent < request.size();) {
        if (!waitFor(socket.get(), POLLOUT, idleBound)) return failure(errno);
        const ssize_t wrote = ::send(socket.get(), request.constData() + sent,
                                     static_cast<std::size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (wrote < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            // A refusal's answer may still be waiting to be read.
            if (errno == EPIPE || errno == ECONNRESET) break;
            return failure(errno);
        }
        sent += wrote;
    }
    char buffer[64 * 1024];
    for (;;) {
        if (!waitFor(socket.get(), POLLIN, idleBound)) return failure(errno);
        const ssize_t got = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            if (errno == ECONNRESET) return {.kind = Kind::answered};
            return failure(errno);
        }
        if (got == 0 || !onData(buffer, static_cast<std::size_t>(got))) return {.kind = Kind::answered};
    }
}

}  // namespace kavra
