#include "Application/InstanceCommandClient.h"

#include "Platform/ActivationToken.h"
#include "Platform/LocalChannelClient.h"
#include "Platform/PrivateRuntimeFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

constexpr std::chrono::milliseconds kReopenBound{1000};

void printError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// The exit code of an exchange that did not end with an answer; none when no instance runs.
std::optional<int> unanswered(const LocalChannelOutcome& outcome, bool headRead) {
    switch (outcome.kind) {
        case LocalChannelOutcome::Kind::noListener: return std::nullopt;
        case LocalChannelOutcome::Kind::unreachable:
            printError(std::string("kavra: the running Kavra cannot be reached: ") + std::strerror(outcome.error));
            break;
        case LocalChannelOutcome::Kind::refused: printError(channelRefusalLine(outcome.problem)); break;
        case LocalChannelOutcome::Kind::timedOut:
            printError(headRead ? "kavra: the running Kavra stopped answering"
                                : "kavra: the running Kavra did not answer in time");
            break;
        case LocalChannelOutcome::Kind::failed:
            printError(std::string("kavra: the answer broke off: ") + std::strerror(outcome.error));
            break;
        case LocalChannelOutcome::Kind::answered: return instanceProtocol::done;
    }
    return instanceProtocol::failed;
}

}  // namespace

std::string instanceSocketPath() { return privateRuntimeFolderPath() + "/app.kavra.ClipboardManager.socket"; }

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
    std::string headLine;
    std::optional<InstanceAnswerHeadWords> head;
    bool malformed = false;
    const LocalChannelOutcome outcome = exchangeOverLocalChannel(
        socketPath, request.encode(), answerBound(request.command), [&](const char* data, std::size_t size) {
            std::size_t bodyStart = 0;
            if (!head) {
                const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
                const std::size_t taken = end ? static_cast<std::size_t>(end - data) + 1 : size;
                headLine.append(data, taken);
                if (!end)
                    return !(malformed =
                                 static_cast<std::ptrdiff_t>(headLine.size()) > instanceProtocol::maxRequestSize);
                head = InstanceAnswerHeadWords::decode(headLine);
                if (!head) return !(malformed = true);
                bodyStart = taken;
            }
            if (bodyStart < size && std::fwrite(data + bodyStart, 1, size - bodyStart, stdout) != size - bodyStart)
                return false;
            return true;
        });
    std::fflush(stdout);
    if (outcome.kind != LocalChannelOutcome::Kind::answered) return unanswered(outcome, head.has_value());
    if (!head || malformed) {
        printError("kavra: the running Kavra gave no answer");
        return instanceProtocol::failed;
    }
    if (head->status != instanceProtocol::done && !head->message.empty()) printError(head->message);
    return head->status;
}

std::optional<int> handOverLaunch(const std::string& socketPath, const std::string& activationToken) {
    if (isUsableActivationToken(activationToken)) {
        InstanceRequestWords show{.command = "show", .arguments = {}};
        show.arguments.emplace(instanceProtocol::activationTokenArgument, activationToken);
        return sendInstanceCommand(socketPath, show);
    }
    return unanswered(exchangeOverLocalChannel(socketPath, instanceProtocol::reopenLine, kReopenBound, nullptr), false);
}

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
    addLaunchContext(reading.request, activationToken);
    if (const auto code = sendInstanceCommand(instanceSocketPath(), reading.request)) return code;
    if (reading.startsInstance) {
        startCommand = std::move(reading.request);
        return std::nullopt;
    }
    std::fputs("No Kavra is running\n", stderr);
    return instanceProtocol::failed;
}

}  // namespace kavra
