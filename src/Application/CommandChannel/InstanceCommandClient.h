#pragma once

#include "Application/CommandChannel/CommandLineSwitches.h"
#include "Application/CommandChannel/InstanceWire.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kavra {

// The command line's side of the single-instance channel, without Qt: the
// small `kavra` front program and the application both send through it.
// Needs no application object and opens no display.

// The command line's answer when it needs no application: the usage, the
// version line ("kavra <version>"), a usage error, or the running instance's
// answer to a command (or "No Kavra is running" for one that starts none).
// None when the application must run; with `startCommand`, a command it
// does once launched. `activationToken` is the launching desktop's, which
// goes with the command.
std::optional<int> answerCommandLine(CommandLineReading reading, const std::string& activationToken,
                                     const char* version, std::optional<InstanceRequestWords>& startCommand);

// The socket's name in its folder.
inline constexpr char instanceSocketName[] = "app.kavra.ClipboardManager.socket";
// Where the running instance's socket is looked for (findPrivateSocket).
std::string instanceSocketPath();

// Where an answer goes: its body's bytes (false when they could not be
// written: the sink itself says why, and the exit code is 1) and the lines
// for standard error.
struct InstanceCommandOutput {
    std::function<bool(const char* data, std::size_t size)> body;
    std::function<void(const std::string& line)> error;
};

// Sends `request` to the running instance, writes the answer's body to
// standard output and, when it failed, its message to standard error; an
// answer cut short is a failure, whatever came of it. A streamed answer's
// body goes on as it comes, a whole one's once it is read. Output that
// cannot be written is a failure too ("kavra: cannot write the output:"
// and the reason; a broken pipe raises SIGPIPE where it is not ignored).
// Returns the exit code; none when no instance runs (nothing was printed then).
std::optional<int> sendInstanceCommand(const std::string& socketPath, const InstanceRequestWords& request);
// The same, with the answer going to `output`.
std::optional<int> sendInstanceCommand(const std::string& socketPath, const InstanceRequestWords& request,
                                       const InstanceCommandOutput& output);

// `code`, once standard output is flushed; when it, or an earlier write
// (`writeError`, an errno), failed, 1 and the line that says why.
int finishOutput(int code, int writeError);

// A plain launch's hand-over to the running instance: a show (with the
// activation token when it is a usable one), whose answer it reads: 0 once
// the main window was brought up, else the instance's reason on standard
// error and its status. The exit code; none when no instance runs.
std::optional<int> handOverLaunch(const std::string& socketPath, const std::string& activationToken);

// What the launching process adds to a command: that its standard output is
// a terminal (--print) and the desktop's activation token.
void addLaunchContext(InstanceRequestWords& request, const std::string& activationToken);

// The line for a running Kavra that does not answer (stopped, busy).
inline constexpr char notAnsweringLine[] = "kavra: Kavra is running but not answering";

// The line that says why the channel was not used (another user's folder,
// socket or listener could stand in for the running Kavra).
std::string channelRefusalLine(const std::string& problem);

// The activation token the launching desktop gave this process
// (XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID); empty when none. With
// `take`, both variables are removed: the toolkit and our child processes
// must not take up a token that was this launch's (before any thread or
// display exists); a process that hands itself on to the application
// leaves them.
std::string activationTokenFromEnvironment(bool take);

}  // namespace kavra
