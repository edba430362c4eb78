#include "Platform/Linux/ProcStat.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace kavra {

namespace {

// The whole file; none when it cannot be opened or read.
std::optional<std::string> fileContents(const char* path) {
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    std::string contents;
    std::array<char, 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(file, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(file);
            return std::nullopt;
        }
        if (got == 0) break;
        contents.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(file);
    return contents;
}

}  // namespace

std::optional<ProcStat> readProcStat(pid_t pid, pid_t thread) {
    if (pid <= 0) return std::nullopt;
    std::array<char, 64> path{};
    if (thread > 0)
        std::snprintf(path.data(), path.size(), "/proc/%d/task/%d/stat", static_cast<int>(pid),
                      static_cast<int>(thread));
    else
        std::snprintf(path.data(), path.size(), "/proc/%d/stat", static_cast<int>(pid));
    const std::optional<std::string> line = fileContents(path.data());
    // The name, in parentheses, may hold anything: the fields start after its last ')'.
    const std::size_t name = line ? line->rfind(')') : std::string::npos;
    if (name == std::string::npos || name + 2 >= line->size()) return std::nullopt;
    // From the state on: the parent is the 2nd field, user and system time the 12th and 13th.
    const char* field = line->c_str() + name + 2;
    ProcStat stat{.state = *field};
    long long ticks = 0;
    for (int index = 1; index <= 12; ++index) {
        const char* space = std::strchr(field, ' ');
        if (space == nullptr) return std::nullopt;
        field = space + 1;
        if (index == 1) stat.parent = static_cast<pid_t>(std::strtoll(field, nullptr, 10));
        if (index >= 11) ticks += std::strtoll(field, nullptr, 10);
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0) return std::nullopt;
    stat.processorTime = std::chrono::nanoseconds(ticks * (1'000'000'000 / ticksPerSecond));
    return stat;
}

}  // namespace kavra
