#pragma once

#include <string>

namespace kavra {

// An exclusive advisory lock (flock) on a file, held from construction until
// destruction; the kernel lets it go when the process ends, however it ends.
// The file is made 0600 when missing and never removed (removing it would let
// two processes hold locks on two different files). Waits for as long as
// another process holds it. Not copyable.
class ExclusiveFileLock {
public:
    explicit ExclusiveFileLock(const std::string& path);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool isHeld() const { return fd_ >= 0; }
    // The errno of the failure when not held.
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace kavra
