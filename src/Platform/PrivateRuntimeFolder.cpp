#include "Platform/PrivateRuntimeFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace kavra {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string octal(unsigned mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

}  // namespace

std::string privateRuntimeFolderPath() {
    if (std::string runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime;
    std::string temporary = environment("TMPDIR");
    if (temporary.empty() || temporary.front() != '/') temporary = "/tmp";
    while (temporary.size() > 1 && temporary.back() == '/') temporary.pop_back();
    return (temporary == "/" ? std::string() : temporary) + "/kavra-" + std::to_string(::geteuid());
}

std::optional<std::string> privateFolderRefusal(const std::string& folder, bool create) {
    const std::string named = "the folder " + folder;
    if (create) {
        // The umask may have taken some of the owner's rights from a folder we just made.
        if (::mkdir(folder.c_str(), 0700) == 0)
            (void)::chmod(folder.c_str(), 0700);
        else if (errno != EEXIST)
            return "cannot make " + named + ": " + std::strerror(errno);
    }
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT && !create) return std::nullopt;
        return "cannot read " + named + ": " + std::strerror(errno);
    }
    if (S_ISLNK(status.st_mode)) return named + " is a symbolic link, not a folder of this user";
    if (!S_ISDIR(status.st_mode)) return named + " is not a folder";
    if (status.st_uid != ::geteuid())
        return named + " belongs to user " + std::to_string(status.st_uid) + ", not to this user";
    if ((status.st_mode & 07777) != 0700)
        return named + " has mode " + octal(status.st_mode & 07777) + ", not 0700: others may use it";
    return std::nullopt;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace kavra
