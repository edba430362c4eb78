/*
 * Carries a command to the running instance over its local socket and turns the outcome into an
 * exit code. answerCommandLine settles help, version and usage errors by itself and sends the
 * rest; the answer passes through a reader that hands on the body as it arrives. handOverLaunch
 * does the same for a launch without a command. From the sending functions an empty result means
 * that nobody listens, which is kept apart from a failure so that the caller can start an instance
 * instead.
 */
#include "Application/InstanceCommandClient.h"

#include "Application/InstanceAnswerReader.h"
#include "Platform/ActivationToken.h"
#include "Platform/LocalChannelClient.h"
#include "Platform/PrivateRuntimeFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace kavra {

namespace {

using namespace std::chrono_literals;

// Longest silence of the instance: a quit waits for the quit's own ceiling
// (30 s) and the process's end; a history search may take a while.
std::chrono::milliseconds answerBound(const std::string& command) {
    // Leaves 15 s beyond the quit's own 30 s ceiling for the process to end.
    if (command == "quit") return 45s;
    if (command == "list" || command == "print" || command == "copy") return 60s;
    return 15s;
}

// The instance closes the connection once it took the reopen.
constexpr std::chrono::milliseconds kReopenBound{5000};

void printError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The exit code of an exchange that did not end with an answer; none when no instance runs.
std::optional<int> unanswered(const LocalChannelOutcome& outcome, bool headRead,
                              const std::function<void(const std::string&)>& report) {
    // A missing listener is passed on without a word, since the caller may then start the instance
    // itself. The other failures are reported here and become exit code 1.
    switch (outcome.kind) {
        case LocalChannelOutcome::Kind::noListener: return std::nullopt;
        case LocalChannelOutcome::Kind::unreachable:
            report(std::string("kavra: the running Kavra cannot be reached: ") + std::strerror(outcome.error));
            break;
        case LocalChannelOutcome::Kind::refused: report(channelRefusalLine(outcome.problem)); break;
        case LocalChannelOutcome::Kind::timedOut:
            report(headRead ? "kavra: the running Kavra stopped answering" : notAnsweringLine);
            break;
        case LocalChannelOutcome::Kind::failed:
            report(std::string("kavra: the answer broke off: ") + std::strerror(outcome.error));
            break;
        // Reached from handOverLaunch, where an orderly close is all the answer there is.
        case LocalChannelOutcome::Kind::answered: return instanceProtocol::done;
    }
    return instanceProtocol::failed;
}

}  // namespace

std::string instanceSocketPath() { return findPrivateSocket(instanceSocketName); }

std::string channelRefusalLine(const std::string& problem) {
    return "kavra: not using the command channel: " + problem;
}

std::string activationTokenFromEnvironment(bool take) {
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    // A variable that is set but empty counts as absent, so the second one gets its turn.
    if (!token || !*token) token = std::getenv("DESKTOP_STARTUP_ID");
    // Copied before the variables are removed, as getenv's pointer need not survive that.
    std::string value = token ? token : "";
    if (take) {
        ::unsetenv("XDG_ACTIVATION_TOKEN");
        ::unsetenv("DESKTOP_STARTUP_ID");
    }
    return value;
}

void addLaunchContext(InstanceRequestWords& request, const std::string& activationToken) {
    // Only this process knows whether its standard output is a terminal, so it tells the instance.
    if (request.command == "print" && ::isatty(STDOUT_FILENO) == 1) request.arguments.insert_or_assign("terminal", "1");
    if (!activationToken.empty())
        request.arguments.insert_or_assign(instanceProtocol::activationTokenArgument, activationToken);
}

std::optional<int> sendInstanceCommand(const std::string& socketPath, const InstanceRequestWords& request) {
    // A short count from fwrite makes the callback return false, which tells the reader that the
    // output could not be written.
    const std::optional<int> code = sendInstanceCommand(
        socketPath, request,
        {.body = [](const char* data, std::size_t size) { return std::fwrite(data, 1, size, stdout) == size; },
         .error = printError});
    // Brings out what stdio still buffers before the caller gets the exit code.
    std::fflush(stdout);
    return code;
}

std::optional<int> sendInstanceCommand(const std::string& socketPath, const InstanceRequestWords& request,
                                       const InstanceCommandOutput& output) {
    // Lives through the whole exchange, whose callback refers to it, and is asked afterwards how
    // far the answer got.
    InstanceAnswerReader reader(output.body);
    const LocalChannelOutcome outcome =
        exchangeOverLocalChannel(socketPath, request.encode(), answerBound(request.command),
                                 [&reader](const char* data, std::size_t size) { return reader.read(data, size); });
    if (outcome.kind != LocalChannelOutcome::Kind::answered)
        return unanswered(outcome, reader.hasHead(), output.error);
    // An exchange that ended in order may still have brought no head or only part of an answer, so
    // both are ruled out before the status is used.
    if (!reader.hasHead()) {
        output.error("kavra: the running Kavra gave no answer");
        return instanceProtocol::failed;
    }
    const std::optional<InstanceAnswerHeadWords> answer = reader.outcome();
    if (!answer) {
        output.error("kavra: the answer was cut short");
        return instanceProtocol::failed;
    }
    // When part of the body has already gone out, the message says so, because the output then
    // looks like a result but is incomplete.
    if (answer->status != instanceProtocol::done && !answer->message.empty())
        output.error(reader.isStreamed() && reader.bodySize() > 0 ? "kavra: the answer was cut short: " + answer->message
                                                                  : answer->message);
    return answer->status;
}

std::optional<int> handOverLaunch(const std::string& socketPath, const std::string& activationToken) {
    // The reopen line has no room for a token, so a usable one travels with a "show" command
    // instead.
    if (isUsableActivationToken(activationToken)) {
        InstanceRequestWords show{.command = "show", .arguments = {}};
        show.arguments.emplace(instanceProtocol::activationTokenArgument, activationToken);
        return sendInstanceCommand(socketPath, show);
    }
    // Its close says it took the line: a stopped instance takes it into its
    // socket's buffer and no further.
    const auto untilClosed = [](const char*, std::size_t) { return true; };
    // No head is expected here, so a timeout is reported as an instance that does not answer.
    return unanswered(exchangeOverLocalChannel(socketPath, instanceProtocol::reopenLine, kReopenBound, untilClosed),
                      false, printError);
}

// Takes the reading by value because its request is extended and may be moved into startCommand.
std::optional<int> answerCommandLine(CommandLineReading reading, const std::string& activationToken,
                                     const char* version, std::optional<InstanceRequestWords>& startCommand) {
    switch (reading.kind) {
        case CommandLineReading::Kind::run: return std::nullopt;
        case CommandLineReading::Kind::help: std::fputs(commandLineUsageText(), stdout); return 0;
        case CommandLineReading::Kind::version: std::printf("kavra %s\n", version); return 0;
        case CommandLineReading::Kind::usageError:
            std::fprintf(stderr, "kavra: %s\n%s", reading.error.c_str(), commandLineUsageText());
            return instanceProtocol::usage;
        case CommandLineReading::Kind::command: break;
    }
    // Done before sending, so that a request kept for our own start carries the token too.
    addLaunchContext(reading.request, activationToken);
    // Tests whether there is a code, not its value: 0 also ends here.
    if (const auto code = sendInstanceCommand(instanceSocketPath(), reading.request)) return code;
    if (reading.startsInstance) {
        // An empty result with startCommand filled tells the caller to start up and then do this
        // command itself.
        startCommand = std::move(reading.request);
        return std::nullopt;
    }
    std::fputs("No Kavra is running\n", stderr);
    return instanceProtocol::failed;
}

}  // namespace kavra
