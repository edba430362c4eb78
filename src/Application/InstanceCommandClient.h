#pragma once

#include "Application/InstanceProtocol.h"

#include <QString>

#include <optional>

namespace kavra {

// The command line's side of the single-instance channel: sends `request`
// to the running instance, writes the answer's body to standard output as
// it comes and, when it failed, its message to standard error. Returns the
// exit code; none when no instance runs (nothing was printed then). Needs
// no application object and opens no display.
std::optional<int> sendInstanceCommand(const QString& socketPath, const InstanceRequest& request);

// The line that says why the channel was not used (another user's folder,
// socket or listener could stand in for the running Kavra).
QString channelRefusalLine(const QString& problem);

// The activation token the launching desktop gave this process
// (XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID); empty when none. Both
// variables are removed: the toolkit and our child processes must not take
// up a token that was this launch's. Before any thread or display exists.
QString takeActivationTokenFromEnvironment();

}  // namespace kavra
