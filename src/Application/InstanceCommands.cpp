#include "Application/InstanceCommands.h"

#include "Application/InstanceReply.h"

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

void InstanceCommands::setReady() {
    if (ready_) return;
    ready_ = true;
    for (const auto& [request, reply] : std::exchange(waiting_, {})) run(request, reply);
}

void InstanceCommands::run(const InstanceRequest& request, const std::shared_ptr<InstanceReply>& reply) {
    const auto done = [&reply] {
        if (reply) reply->answer(instanceProtocol::done);
    };
    const auto simple = [&](const std::function<void()>& action) {
        if (action) action();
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
            reply->holdUntilExit();
            reply->answer(instanceProtocol::done);
        }
        QTimer::singleShot(0, this, [quit = actions_.quit] {
            if (quit) quit();
        });
        return;
    }
    if (command == QStringLiteral("list") || command == QStringLiteral("print") || command == QStringLiteral("copy")) {
        if (actions_.history) return actions_.history(request, reply);
    }
    if (reply) reply->answer(instanceProtocol::usage, QStringLiteral("Unknown command: %1").arg(command));
}

}  // namespace kavra
