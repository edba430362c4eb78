#pragma once

#include "Application/CommandChannel/InstanceProtocol.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kavra {

class AppModel;
class InstanceReply;
class StoreWorkRunners;

// What the commands of the single-instance channel do, handed in by the
// entry (tests hand in their own).
struct InstanceCommandActions {
    // Each with the launching desktop's activation token (empty when none
    // came), for the window it brings up.
    using WindowAction = std::function<void(const QString& activationToken)>;
    WindowAction toggleSidebar;   // as the hot key's press
    WindowAction showSidebar;     // opens it as the hot key does; nothing when it is open
    WindowAction showMainWindow;  // a second launch's reopen
    WindowAction openSettings;
    // Quits as Ctrl+Q does; runs after the answer went out.
    std::function<void()> quit;
    // The model --list, --print and --copy read; none: they fail.
    std::function<AppModel*()> model;
};

// Runs the requests of the single-instance channel once the launch has
// finished (those that came earlier wait for it, up to a bound: more are
// refused). A request without a reply is this process's own command line,
// done at its launch. A listing is answered a page at a time, each page
// made on the store work runners while the client reads the one before.
// Main thread.
class InstanceCommands : public QObject {
    Q_OBJECT
public:
    explicit InstanceCommands(InstanceCommandActions actions, QObject* parent = nullptr);
    ~InstanceCommands() override;

    void handle(const InstanceRequest& request, std::shared_ptr<InstanceReply> reply);
    // The request's activation token when it is one we pass on; else empty.
    static QString activationToken(const InstanceRequest& request);
    // The launch has finished: the waiting requests run, in order.
    void setReady();

    // The clips --list gives at most, whatever it asks for.
    static constexpr int maxListLimit = 1'000'000;
    // A list request's limit: a positive number, clamped to maxListLimit;
    // none for anything else.
    static std::optional<int> listLimit(const QString& value);
    // Requests that may wait for the launch's end; more are refused.
    static constexpr qsizetype maxWaitingRequests = 16;

private:
    void run(const InstanceRequest& request, const std::shared_ptr<InstanceReply>& reply);
    void runHistory(const InstanceRequest& request, const std::shared_ptr<InstanceReply>& reply);

    // The listings' own runner: one thread at background priority, so that
    // a listing's pages give way to the windows' work on a busy machine.
    StoreWorkRunners& listingRunners();

    InstanceCommandActions actions_;
    std::unique_ptr<StoreWorkRunners> listingRunners_;
    bool ready_ = false;
    QList<std::pair<InstanceRequest, std::shared_ptr<InstanceReply>>> waiting_;
};

}  // namespace kavra
