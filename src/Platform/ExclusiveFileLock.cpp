/*
 * Takes an flock by polling without blocking, which lets the wait have a deadline. The descriptor
 * reaches fd_ only once locked; each failure leaves fd_ at -1 and its cause in error_.
 */
#include "Platform/ExclusiveFileLock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kavra {

ExclusiveFileLock::ExclusiveFileLock(const std::string& path, std::chrono::milliseconds bound) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        // Checked after a refused try, so a bound of 0 still tries once.
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            error_ = errno == EWOULDBLOCK ? ETIMEDOUT : errno;
            ::close(fd);
            return;
        }
        // The holder's work is short: asked again soon, then less often.
        const timespec wait{.tv_sec = 0, .tv_nsec = static_cast<long>(pause.count()) * 1'000'000};
        ::nanosleep(&wait, nullptr);
        // The pauses run 1, 2, 4, 8, 16, 32, then 50 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    fd_ = fd;
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace kavra
