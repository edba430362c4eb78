#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kavra {

// The folders that may hold this user's single-instance socket and its
// lock, in the order they are tried: $XDG_RUNTIME_DIR when set; "kavra-<uid>"
// in the temporary folder ($TMPDIR when it is an absolute path, else /tmp);
// "kavra-<host name>" in $XDG_STATE_HOME (else ~/.local/state), which no
// other user can make first: another user may take the temporary folder's
// name before us, and a runtime folder may be wider than 0700. Needs no Qt:
// the command line's front uses it too. Any thread.
std::vector<std::string> privateRuntimeFolderCandidates();

// Why `folder` may not hold our socket, as a sentence for the user ("the
// folder /tmp/kavra-1000 belongs to user 65534, not to this user"); none
// when it is a folder (not a link) of this user with mode 0700 in a folder
// that others cannot write to (or only with the sticky bit, as /tmp), and
// none when it is missing and `create` is off. With `create`, a missing
// folder is made first (0700, and so are missing folders above it). Never
// widens or takes over a folder it did not make.
std::optional<std::string> privateFolderRefusal(const std::string& folder, bool create);

// privateFolderRefusal(), and why `folder`/`name` cannot name a local socket
// (too long).
std::optional<std::string> privateSocketRefusal(const std::string& folder, const std::string& name, bool create);

// Where a client finds this user's socket named `name` without making
// anything: in the first candidate that is private and holds it; else in
// the first one that is private or missing (nothing listens there then);
// else, every one refused, in the first (whose refusal the client reports).
// The running instance listens in the first candidate it can make private,
// so a folder passed over for another user's is passed over by both.
std::string findPrivateSocket(const std::string& name);

// The folder part of `path` ("." when it has none).
std::string folderOf(const std::string& path);

}  // namespace kavra
