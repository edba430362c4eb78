#pragma once

#include <chrono>
#include <string>

namespace kavra {

// An exclusive advisory lock (flock) on a file, held from construction until
// destruction; the kernel lets it go when the process ends, however it ends.
// The file is made 0600 when missing and never removed (removing it would let
// two processes hold locks on two different files). Waits at most `bound`
// while another process holds it (one that is stopped holds it until it
// goes on). Not copyable.
class ExclusiveFileLock {
public:
    ExclusiveFileLock(const std::string& path, std::chrono::milliseconds bound);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool isHeld() const { return fd_ >= 0; }
    // The errno of the failure when not held: ETIMEDOUT when another
    // process held it all along.
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace kavra
