#include "Platform/LocalChannelClient.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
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

    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return failure(errno);
    int connected;
    do {
        connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED) return {.kind = Kind::noListener, .error = errno};
        return {.kind = Kind::unreachable, .error = errno};
    }
    if (::fcntl(socket.get(), F_SETFL, ::fcntl(socket.get(), F_GETFL) | O_NONBLOCK) != 0) return failure(errno);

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
