#include "Application/InstanceCommandClient.h"

#include "Platform/LocalChannelClient.h"

#include <QFile>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace kavra {

namespace {

using namespace std::chrono_literals;

// Longest silence of the instance: a quit waits for the quit's own ceiling
// (30 s) and the process's end; a history search may take a while.
std::chrono::milliseconds answerBound(const QString& command) {
    if (command == QStringLiteral("quit")) return 45s;
    if (command == QStringLiteral("list") || command == QStringLiteral("print") || command == QStringLiteral("copy"))
        return 60s;
    return 15s;
}

void printError(const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

}  // namespace

QString channelRefusalLine(const QString& problem) {
    return QStringLiteral("kavra: not using the command channel: %1").arg(problem);
}

QString takeActivationTokenFromEnvironment() {
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty()) token = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
    return token;
}

std::optional<int> sendInstanceCommand(const QString& socketPath, const InstanceRequest& request) {
    QByteArray headLine;
    std::optional<InstanceAnswerHead> head;
    bool malformed = false;
    const LocalChannelOutcome outcome = exchangeOverLocalChannel(
        QFile::encodeName(socketPath).toStdString(), request.encode().toStdString(), answerBound(request.command),
        [&](const char* data, std::size_t size) {
            std::size_t bodyStart = 0;
            if (!head) {
                const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
                const std::size_t taken = end ? static_cast<std::size_t>(end - data) + 1 : size;
                headLine.append(data, static_cast<qsizetype>(taken));
                if (!end) return !(malformed = headLine.size() > instanceProtocol::maxRequestSize);
                head = InstanceAnswerHead::decode(headLine);
                if (!head) return !(malformed = true);
                bodyStart = taken;
            }
            if (bodyStart < size && std::fwrite(data + bodyStart, 1, size - bodyStart, stdout) != size - bodyStart)
                return false;
            return true;
        });
    std::fflush(stdout);
    switch (outcome.kind) {
        case LocalChannelOutcome::Kind::noListener: return std::nullopt;
        case LocalChannelOutcome::Kind::unreachable:
            printError(QStringLiteral("kavra: the running Kavra cannot be reached: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(outcome.error))));
            return instanceProtocol::failed;
        case LocalChannelOutcome::Kind::refused:
            printError(channelRefusalLine(QString::fromStdString(outcome.problem)));
            return instanceProtocol::failed;
        case LocalChannelOutcome::Kind::timedOut:
            printError(head ? QStringLiteral("kavra: the running Kavra stopped answering")
                            : QStringLiteral("kavra: the running Kavra did not answer in time"));
            return instanceProtocol::failed;
        case LocalChannelOutcome::Kind::failed:
            printError(QStringLiteral("kavra: the answer broke off: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(outcome.error))));
            return instanceProtocol::failed;
        case LocalChannelOutcome::Kind::answered: break;
    }
    if (!head || malformed) {
        printError(QStringLiteral("kavra: the running Kavra gave no answer"));
        return instanceProtocol::failed;
    }
    if (head->status != instanceProtocol::done && !head->message.isEmpty()) printError(head->message);
    return head->status;
}

}  // namespace kavra
