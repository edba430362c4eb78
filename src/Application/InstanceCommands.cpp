/*
 * Carries out requests inside the running instance and answers each through its reply. Requests
 * that come before setReady wait in a list and then run in the order of their arrival. Window
 * commands act and answer at once; history commands go to HistoryCommands, whose completion gives
 * the answer. The reply may be null: a window command or a quit then still acts, but a history
 * command has nobody to serve and does nothing.
 */
#include "Application/InstanceCommands.h"

#include "Application/InstanceReply.h"
#include "Platform/WindowManagerHints.h"
#include "ViewModels/HistoryCommands.h"

#include <QTimer>

namespace kavra {

InstanceCommands::InstanceCommands(InstanceCommandActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {}

InstanceCommands::~InstanceCommands() = default;

void InstanceCommands::handle(const InstanceRequest& request, std::shared_ptr<InstanceReply> reply) {
    if (!ready_) {
        waiting_.append({request, std::move(reply)});
        return;
    }
    run(request, reply);
}

// An unusable token becomes an empty one, so the window action still runs, only without it.
QString InstanceCommands::activationToken(const InstanceRequest& request) {
    QString token = request.argument(QString::fromLatin1(instanceProtocol::activationTokenArgument));
    return WindowManagerHints::isUsableActivationToken(token) ? token : QString();
}

void InstanceCommands::setReady() {
    if (ready_) return;
    ready_ = true;
    // The flag is set first and the list is moved out of the member, so a request that arrives
    // while these run goes straight to run() and cannot change the list being walked.
    for (const auto& [request, reply] : std::exchange(waiting_, {})) run(request, reply);
}

void InstanceCommands::run(const InstanceRequest& request, const std::shared_ptr<InstanceReply>& reply) {
    const auto done = [&reply] {
        if (reply) reply->answer(instanceProtocol::done);
    };
    // Answers only after the action has returned.
    const auto simple = [&](const InstanceCommandActions::WindowAction& action) {
        if (action) action(activationToken(request));
        done();
    };
    const QString& command = request.command;
    if (command == QStringLiteral("toggle-sidebar")) return simple(actions_.toggleSidebar);
    if (command == QStringLiteral("show-sidebar")) return simple(actions_.showSidebar);
    if (command == QStringLiteral("show")) return simple(actions_.showMainWindow);
    if (command == QStringLiteral("settings")) return simple(actions_.openSettings);
    if (command == QStringLiteral("quit")) {
        // The client waits for the connection's end: the process's.
        if (reply) {
            // Must come before the answer, which starts to close the socket; the hold needs its
            // descriptor while it is still open.
            reply->holdUntilExit();
            reply->answer(instanceProtocol::done);
        }
        // The quit starts from the event loop, after this call has returned to whoever delivered
        // the request. It is dropped if this object is gone by then.
        QTimer::singleShot(0, this, [quit = actions_.quit] {
            if (quit) quit();
        });
        return;
    }
    if (command == QStringLiteral("list") || command == QStringLiteral("print") || command == QStringLiteral("copy"))
        return runHistory(request, reply);
    if (reply) reply->answer(instanceProtocol::usage, QStringLiteral("Unknown command: %1").arg(command));
}

void InstanceCommands::runHistory(const InstanceRequest& request, const std::shared_ptr<InstanceReply>& reply) {
    if (!reply) return;
    // Asked for with each request, as there may be no model at the time.
    AppModel* model = actions_.model ? actions_.model() : nullptr;
    if (!model) return reply->answer(instanceProtocol::failed, QStringLiteral("The history is not open"));
    // Holds its own share of the reply, which keeps it alive until the completion has run; were
    // the last share dropped earlier, the client would get the destructor's failure message.
    const auto completion = [reply](HistoryCommands::Answer answer) {
        const int status = answer.outcome == HistoryCommands::Outcome::done          ? instanceProtocol::done
                           : answer.outcome == HistoryCommands::Outcome::vaultLocked ? instanceProtocol::vaultLocked
                                                                                     : instanceProtocol::failed;
        reply->answer(status, answer.message, answer.body);
    };
    bool ok = false;
    if (request.command == QStringLiteral("list")) {
        // Checked again although the command line did so, since the request is just text from a
        // socket. A missing limit reads as an empty string and fails the conversion, as does
        // 3000000000, which does not fit an int.
        const int limit = request.argument(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit <= 0) return reply->answer(instanceProtocol::usage, QStringLiteral("--limit needs a number"));
        return HistoryCommands::list(*model,
                                     {.limit = limit,
                                      .search = request.argument(QStringLiteral("search")),
                                      .json = request.has(QStringLiteral("json"))},
                                     completion);
    }
    const qint64 id = request.argument(QStringLiteral("id")).toLongLong(&ok);
    if (!ok || id <= 0) return reply->answer(instanceProtocol::usage, QStringLiteral("A clip ID is needed"));
    if (request.command == QStringLiteral("print"))
        return HistoryCommands::print(*model, id, request.has(QStringLiteral("terminal")), completion);
    // Only list, print and copy get this far, so what remains is the copy.
    HistoryCommands::copy(*model, id, completion);
}

}  // namespace kavra
