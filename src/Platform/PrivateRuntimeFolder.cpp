/*
 * Decides where this user's socket may live, and explains in a sentence why a folder is refused.
 * Candidates are built from the environment, the user id and the host name; each is then judged by
 * its own owner and mode and by those of the folder above. In the refusal functions an empty
 * optional means acceptance. findPrivateSocket() runs the same checks with creation off, so a
 * lookup and a later creation judge an existing folder by the same rules.
 */
#include "Platform/PrivateRuntimeFolder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kavra {

namespace {

// Unset and empty both come back as an empty string, so the callers treat them alike.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string octal(unsigned mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string homeFolder() {
    if (std::string home = environment("HOME"); !home.empty() && home.front() == '/') return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
    // Without an absolute path from here or from HOME, the result is empty.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// A home shared by several machines would share one socket: the host's own.
std::string hostName() {
    // One byte more than gethostname is given, and zeroed, so the name is terminated even when it
    // fills the whole length.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    std::string host(name);
    // A slash would split the folder name into two levels.
    for (char& c : host)
        if (c == '/') c = '_';
    return host;
}

// Makes `folder` 0700, and the missing folders above it; errno as mkdir's.
bool makeFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken some of the owner's rights.
        (void)::chmod(folder.c_str(), 0700);
        return true;
    }
    // Only a missing parent is worth going on for. Any other errno, EEXIST included, is left for
    // the caller to judge.
    if (errno != ENOENT) return false;
    const std::string parent = folderOf(folder);
    // "/" and "." are their own parents, which ends the recursion. EEXIST for the parent means
    // that it appeared in the meantime, so the mkdir below can go ahead.
    if (parent == folder || (!makeFolder(parent) && errno != EEXIST)) return false;
    if (::mkdir(folder.c_str(), 0700) != 0) return false;
    (void)::chmod(folder.c_str(), 0700);
    return true;
}

}  // namespace

std::vector<std::string> privateRuntimeFolderCandidates() {
    std::vector<std::string> folders;
    if (std::string runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty())
        folders.push_back(withoutTrailingSlashes(runtime));
    std::string temporary = environment("TMPDIR");
    if (temporary.empty() || temporary.front() != '/') temporary = "/tmp";
    temporary = withoutTrailingSlashes(temporary);
    // For "/" the prefix is dropped, giving "/kavra-1000" and not "//kavra-1000". This candidate
    // is added unconditionally, so the list is never empty, and findPrivateSocket() relies on that
    // when it calls front().
    folders.push_back((temporary == "/" ? std::string() : temporary) + "/kavra-" + std::to_string(::geteuid()));
    std::string state = environment("XDG_STATE_HOME");
    if (state.empty() || state.front() != '/') {
        const std::string home = homeFolder();
        state = home.empty() ? std::string() : withoutTrailingSlashes(home) + "/.local/state";
    }
    if (!state.empty()) folders.push_back(withoutTrailingSlashes(state) + "/kavra-" + hostName());
    return folders;
}

std::optional<std::string> privateFolderRefusal(const std::string& folder, bool create) {
    const std::string named = "the folder " + folder;
    // A folder that exists already is no failure here; it has to pass the checks below like any
    // other.
    if (create && !makeFolder(folder) && errno != EEXIST) return "cannot make " + named + ": " + std::strerror(errno);
    struct stat status {};
    // lstat looks at the link itself, where stat would judge the folder it points to.
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT && !create) return std::nullopt;
        return "cannot read " + named + ": " + std::strerror(errno);
    }
    if (S_ISLNK(status.st_mode)) return named + " is a symbolic link, not a folder of this user";
    if (!S_ISDIR(status.st_mode)) return named + " is not a folder";
    if (status.st_uid != ::geteuid())
        return named + " belongs to user " + std::to_string(status.st_uid) + ", not to this user";
    // The mask includes the setuid, setgid and sticky bits, so 02700 is refused as well as 0755.
    if ((status.st_mode & 07777) != 0700)
        return named + " has mode " + octal(status.st_mode & 07777) + ", not 0700: others may use it";
    // Whoever may write to the folder above may put another folder in its place.
    const std::string parent = folderOf(folder);
    struct stat above {};
    if (parent != folder && ::stat(parent.c_str(), &above) == 0) {
        if (above.st_uid != ::geteuid() && above.st_uid != 0)
            return "the folder " + parent + " above it belongs to user " + std::to_string(above.st_uid);
        // In a sticky folder only an entry's owner, the folder's owner or root can rename or
        // remove it. So 1777, as /tmp has, passes and 0777 does not.
        if ((above.st_mode & S_IWOTH) && !(above.st_mode & S_ISVTX))
            return "others may write to the folder " + parent + " above it";
    }
    return std::nullopt;
}

std::optional<std::string> privateSocketRefusal(const std::string& folder, const std::string& name, bool create) {
    const std::string path = folder + "/" + name;
    // The closing zero must fit too: with the 108 bytes Linux has for sun_path, 107 characters
    // pass and 108 are refused.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return "the path " + path + " is too long for a socket";
    return privateFolderRefusal(folder, create);
}

std::string findPrivateSocket(const std::string& name) {
    const std::vector<std::string> folders = privateRuntimeFolderCandidates();
    std::string open;
    for (const std::string& folder : folders) {
        if (privateSocketRefusal(folder, name, false)) continue;
        const std::string path = folder + "/" + name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0) return path;
        // Remembers the first accepted folder without the socket, but keeps looking, since a later
        // candidate may hold it.
        if (open.empty()) open = path;
    }
    return open.empty() ? folders.front() + "/" + name : open;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace kavra
