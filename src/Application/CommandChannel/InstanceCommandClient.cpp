#include "Application/CommandChannel/InstanceCommandClient.h"

#include "Application/CommandChannel/InstanceAnswerReader.h"
#include "Platform/ActivationToken.h"
#include "Platform/LocalChannelClient.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Platform/QuitSignals.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <unistd.h>

namespace kavra {

namespace {

using namespace std::chrono_literals;

// Longest silence of the instance: a quit waits for the quit's own ceiling
// (30 s) and the process's end; a history search may take a while.
std::chrono::milliseconds answerBound(const std::string& command) {
    if (command == "quit") return 45s;
    if (command == "list" || command == "print" || command == "copy") return 60s;
    return 15s;
}

void printError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The exit code of an exchange that did not end with an answer; none when no instance runs.
std::optional<int> unanswered(const LocalChannelOutcome& outcome, bool headRead,
                              const std::function<void(const std::string&)>& report) {
    if (outcome.kind == LocalChannelOutcome::Kind::noListener) return std::nullopt;
    // An instance runs, or one we may not use: this process ends as a client.
    QuitSignals::release();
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
    if (!token || !*token) token = std::getenv("DESKTOP_STARTUP_ID");
    std::string value = token ? token : "";
    if (take) {
        ::unsetenv("XDG_ACTIVATION_TOKEN");
        ::unsetenv("DESKTOP_STARTUP_ID");
    }
    return value;
}

void addLaunchContext(InstanceRequestWords& request, const std::string& activationToken) {
    if (request.command == "print" && ::isatty(STDOUT_FILENO) == 1) request.arguments.insert_or_assign("terminal", "1");
    if (!activationToken.empty())
        request.arguments.insert_or_assign(instanceProtocol::activationTokenArgument, activationToken);
}

std::optional<int> sendInstanceCommand(const std::string& socketPath, const InstanceRequestWords& request) {
    int writeError = 0;
    const auto toStandardOutput = [&writeError](const char* data, std::size_t size) {
        if (std::fwrite(data, 1, size, stdout) == size) return true;
        writeError = errno != 0 ? errno : EIO;
        return false;
    };
    const std::optional<int> code =
        sendInstanceCommand(socketPath, request, {.body = toStandardOutput, .error = printError});
    if (!code) return code;
    return finishOutput(*code, writeError);
}

int finishOutput(int code, int writeError) {
    // A short output waits in the buffer: only its flush says whether it was written.
    if (std::fflush(stdout) != 0 && writeError == 0) writeError = errno != 0 ? errno : EIO;
    if (writeError == 0 && std::ferror(stdout)) writeError = EIO;
    if (writeError == 0) return code;
    printError(std::string("kavra: cannot write the output: ") + std::strerror(writeError));
    return instanceProtocol::failed;
}

std::optional<int> sendInstanceCommand(const std::string& socketPath, const InstanceRequestWords& request,
                                       const InstanceCommandOutput& output) {
    // A whole answer (a clip) is read ahead of the output, so that the
    // instance lets go of it however slowly the output takes it; a streamed
    // one (a listing) goes on as it comes, the instance pausing in its place.
    std::string held;
    const InstanceAnswerReader* answer = nullptr;
    InstanceAnswerReader reader([&](const char* data, std::size_t size) {
        if (answer->isStreamed()) return !output.body || output.body(data, size);
        held.append(data, size);
        return true;
    });
    answer = &reader;
    const LocalChannelOutcome outcome =
        exchangeOverLocalChannel(socketPath, request.encode(), answerBound(request.command),
                                 [&reader](const char* data, std::size_t size) { return reader.read(data, size); });
    // The output's own failure: the sink says why.
    if (!held.empty() && output.body && !output.body(held.data(), held.size())) return instanceProtocol::failed;
    if (reader.isBodyRefused()) return instanceProtocol::failed;
    if (outcome.kind != LocalChannelOutcome::Kind::answered) return unanswered(outcome, reader.hasHead(), output.error);
    if (!reader.hasHead()) {
        output.error("kavra: the running Kavra gave no answer");
        return instanceProtocol::failed;
    }
    const std::optional<InstanceAnswerHeadWords> result = reader.outcome();
    if (!result) {
        output.error("kavra: the answer was cut short");
        return instanceProtocol::failed;
    }
    if (result->status != instanceProtocol::done && !result->message.empty())
        output.error(reader.isStreamed() && reader.bodySize() > 0
                         ? "kavra: the answer was cut short: " + result->message
                         : result->message);
    return result->status;
}

std::optional<int> handOverLaunch(const std::string& socketPath, const std::string& activationToken) {
    // A show, whose answer says whether the window came up or why not.
    InstanceRequestWords show{.command = "show", .arguments = {}};
    if (isUsableActivationToken(activationToken))
        show.arguments.emplace(instanceProtocol::activationTokenArgument, activationToken);
    return sendInstanceCommand(socketPath, show);
}

std::optional<int> answerCommandLine(CommandLineReading reading, const std::string& activationToken,
                                     const char* version, std::optional<InstanceRequestWords>& startCommand) {
    // What needs no instance makes this process no application: it ends at
    // the quit's signals while it writes.
    if (reading.kind != CommandLineReading::Kind::run && reading.kind != CommandLineReading::Kind::command)
        QuitSignals::release();
    switch (reading.kind) {
        case CommandLineReading::Kind::run: return std::nullopt;
        case CommandLineReading::Kind::help: std::fputs(commandLineUsageText(), stdout); return finishOutput(0, 0);
        case CommandLineReading::Kind::version: std::printf("kavra %s\n", version); return finishOutput(0, 0);
        case CommandLineReading::Kind::usageError:
            std::fprintf(stderr, "kavra: %s\n%s", reading.error.c_str(), commandLineUsageText());
            return instanceProtocol::usage;
        case CommandLineReading::Kind::command: break;
    }
    addLaunchContext(reading.request, activationToken);
    if (const auto code = sendInstanceCommand(instanceSocketPath(), reading.request)) return code;
    if (reading.startsInstance) {
        startCommand = std::move(reading.request);
        return std::nullopt;
    }
    QuitSignals::release();
    std::fputs("No Kavra is running\n", stderr);
    return instanceProtocol::failed;
}

}  // namespace kavra
