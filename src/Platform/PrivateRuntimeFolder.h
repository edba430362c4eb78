#pragma once

#include <optional>
#include <string>

namespace kavra {

// The folder of this user's single-instance socket and its lock:
// $XDG_RUNTIME_DIR when set, else "kavra-<uid>" in the temporary folder
// ($TMPDIR when it is an absolute path, else /tmp). Needs no Qt: the command
// line's front uses it too. Any thread.
std::string privateRuntimeFolderPath();

// Why `folder` may not hold our socket, as a sentence for the user ("the
// folder /tmp/kavra-1000 belongs to user 65534, not to this user"); none
// when it is a folder (not a link) of this user with mode 0700, and none
// when it is missing and `create` is off. With `create`, a missing folder is
// made first (0700, its last part only). Never widens or takes over a folder
// it did not make.
std::optional<std::string> privateFolderRefusal(const std::string& folder, bool create);

// The folder part of `path` ("." when it has none).
std::string folderOf(const std::string& path);

}  // namespace kavra
