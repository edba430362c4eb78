#include "Platform/LocalChannelClient.h"

#include "Platform/PrivateRuntimeFolder.h"
#include "Platform/QuitSignals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// True once the descriptor is ready for `events`; false at the bound or on an error (errno set).
// The quit's signals come through meanwhile, though held (QuitSignals).
bool waitFor(int fd, short events, std::chrono::milliseconds bound) {
    pollfd entry{.fd = fd, .events = events, .revents = 0};
    for (;;) {
        const int ready = QuitSignals::pollLettingThrough(&entry, 1, static_cast<int>(bound.count()));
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
        QuitSignals::pollLettingThrough(nullptr, 0, static_cast<int>(std::min(pause, left).count()));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

LocalChannelOutcome failure(int error) {
    return {.kind = error == ETIMEDOUT ? Kind::timedOut : Kind::failed, .error = error, .problem = {}};
}

LocalChannelOutcome refusal(std::string problem) {
    return {.kind = Kind::refused, .error = EPERM, .problem = std::move(problem)};
}

// A connected descriptor to this user's own listener at `path`, or how that failed.
struct Connection {
    int fd = -1;
    LocalChannelOutcome outcome;
};

Connection connectToOwnListener(const std::string& path, std::chrono::milliseconds bound) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return {.fd = -1, .outcome = {.kind = Kind::unreachable, .error = ENAMETOOLONG, .problem = {}}};
    std::memcpy(address.sun_path, path.data(), path.size());
    // Someone else's folder, socket or process could stand in for ours and read our requests.
    if (auto problem = privateFolderRefusal(folderOf(path), false)) return {.fd = -1, .outcome = refusal(*problem)};
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && status.st_uid != ::geteuid())
        return {.fd = -1,
                .outcome = refusal("the socket " + path + " belongs to user " + std::to_string(status.st_uid) +
                                   ", not to this user")};

    // Non-blocking from the start: a blocking connect waits without end
    // while the listener's backlog is full (an instance that does not accept).
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) return {.fd = -1, .outcome = failure(errno)};
    if (!connectWithinBound(socket.get(), address, bound)) {
        if (errno == ENOENT || errno == ECONNREFUSED)
            return {.fd = -1, .outcome = {.kind = Kind::noListener, .error = errno, .problem = {}}};
        if (errno == ETIMEDOUT) return {.fd = -1, .outcome = failure(errno)};
        return {.fd = -1, .outcome = {.kind = Kind::unreachable, .error = errno, .problem = {}}};
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return {.fd = -1, .outcome = failure(errno)};
    if (peer.uid != ::geteuid())
        return {.fd = -1,
                .outcome = refusal("the process listening on " + path + " runs as user " + std::to_string(peer.uid) +
                                   ", not as this user")};
    return {.fd = socket.release(), .outcome = {.kind = Kind::answered, .error = 0, .problem = {}}};
}

}  // namespace

LocalChannelOutcome probeLocalChannel(const std::string& path) {
    // A listener that takes no one within a second is as good as none.
    const Connection connection = connectToOwnListener(path, std::chrono::seconds(1));
    if (connection.fd >= 0) ::close(connection.fd);
    return connection.outcome;
}

LocalChannelOutcome exchangeOverLocalChannel(const std::string& path, std::string_view request,
                                             std::chrono::milliseconds idleBound,
                                             const std::function<bool(const char* data, std::size_t size)>& onData) {
    Connection connection = connectToOwnListener(path, idleBound);
    if (connection.fd < 0) return connection.outcome;
    const Descriptor socket(connection.fd);
    // A running instance of this user took the request: this process stays
    // its client, whose output may block for as long as its reader pauses.
    QuitSignals::release();

    for (std::size_t sent = 0; sent < request.size();) {
        if (!waitFor(socket.get(), POLLOUT, idleBound)) return failure(errno);
        const ssize_t wrote = ::send(socket.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            // A refusal's answer may still be waiting to be read.
            if (errno == EPIPE || errno == ECONNRESET) break;
            return failure(errno);
        }
        sent += static_cast<std::size_t>(wrote);
    }
    if (!onData) return {.kind = Kind::answered, .error = 0, .problem = {}};
    char buffer[64 * 1024];
    for (;;) {
        if (!waitFor(socket.get(), POLLIN, idleBound)) return failure(errno);
        const ssize_t got = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            if (errno == ECONNRESET) return {.kind = Kind::answered, .error = 0, .problem = {}};
            return failure(errno);
        }
        if (got == 0 || !onData(buffer, static_cast<std::size_t>(got)))
            return {.kind = Kind::answered, .error = 0, .problem = {}};
    }
}

}  // namespace kavra
