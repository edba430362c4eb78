#include "Platform/LocalChannelClient.h"

#include "Platform/PrivateRuntimeFolder.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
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

Connection connectToOwnListener(const std::string& path) {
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

    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return {.fd = -1, .outcome = failure(errno)};
    int connected;
    do {
        connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        if (errno == ENOENT || errno == ECONNREFUSED)
            return {.fd = -1, .outcome = {.kind = Kind::noListener, .error = errno, .problem = {}}};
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
    const Connection connection = connectToOwnListener(path);
    if (connection.fd >= 0) ::close(connection.fd);
    return connection.outcome;
}

LocalChannelOutcome exchangeOverLocalChannel(const std::string& path, std::string_view request,
                                             std::chrono::milliseconds idleBound,
                                             const std::function<bool(const char* data, std::size_t size)>& onData) {
    Connection connection = connectToOwnListener(path);
    if (connection.fd < 0) return connection.outcome;
    const Descriptor socket(connection.fd);
    if (::fcntl(socket.get(), F_SETFL, ::fcntl(socket.get(), F_GETFL) | O_NONBLOCK) != 0) return failure(errno);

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
