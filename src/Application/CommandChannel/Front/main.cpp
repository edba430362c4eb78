// The `kavra` command a user or a desktop's key binding runs: a small
// program of the C++ library alone. What needs no application it answers
// itself: the usage, the version, a command to the running instance, a
// plain launch's reopen. For everything else (no instance runs, a usage
// error, the automated runs' and the toolkit's switches) it becomes the
// application, installed beside it (KAVRA_APP_FROM_FRONT, relative to this
// program's own file), which reads the command line anew; the process stays
// the same one, so its id and its environment (the activation token
// included) are the launch's.
#include "Application/CommandChannel/CommandLineSwitches.h"
#include "Application/CommandChannel/InstanceCommandClient.h"
#include "Platform/CommandPathVariable.h"
#include "Platform/QuitSignals.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Execs the application with our own arguments; returns only when that failed.
int becomeApplication(char** argv) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string application;
    if (length > 0) {
        const std::string front(self, static_cast<std::size_t>(length));
        application = front.substr(0, front.rfind('/') + 1) + KAVRA_APP_FROM_FRONT;
        // What the application offers for key bindings and autostart is this command.
        ::setenv(kavra::kCommandPathVariable, front.c_str(), 1);
        ::execv(application.c_str(), argv);
    }
    const int error = errno;
    kavra::QuitSignals::release();
    std::fprintf(stderr, "kavra: cannot start the application %s: %s\n", application.c_str(), std::strerror(error));
    return kavra::instanceProtocol::failed;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kavra;
    // Held for the application this process may become; let go of once it
    // is known to stay a client (QuitSignals).
    QuitSignals::hold();
    const CommandLineReading reading = readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // The application words its own usage errors (and takes switches of its own, its worker's).
    if (reading.kind == CommandLineReading::Kind::usageError) return becomeApplication(argv);
    // The token stays in the environment for the application we may become.
    const std::string activationToken = activationTokenFromEnvironment(false);
    std::optional<InstanceRequestWords> startCommand;
    if (const auto answered = answerCommandLine(reading, activationToken, KAVRA_VERSION, startCommand))
        return *answered;
    if (argc == 1) {
        if (const auto code = handOverLaunch(instanceSocketPath(), activationToken)) return *code;
    }
    return becomeApplication(argv);
}
