/*
 * Carries out the channel's requests and answers them through their replies. handle() queues what
 * comes before setReady() and passes the rest to run(), which does the window commands on the
 * spot, puts a quit off to the event loop and leaves the history commands to runHistory(). A print
 * or copy is answered once, from a completion; a listing goes out page by page through
 * sendListing(), which asks for the next page when the reply is ready for more. Callbacks hold the
 * reply by shared pointer, so it outlives the call that started the work.
 */
#include "Application/CommandChannel/InstanceCommands.h"

#include "Application/CommandChannel/InstanceReply.h"
#include "Platform/ProcessPriority.h"
#include "Platform/WindowManagerHints.h"
#include "ViewModels/HistoryCommands.h"
#include "ViewModels/HistoryListing.h"
#include "ViewModels/StoreWorkRunners.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kavra {

InstanceCommands::InstanceCommands(InstanceCommandActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {}

InstanceCommands::~InstanceCommands() = default;

// Made at the first listing and kept for later ones. The priority is lowered as a piece of work,
// handed in ahead of the first page, so that it is done on the runner and not on the calling
// thread.
StoreWorkRunners& InstanceCommands::listingRunners() {
    if (!listingRunners_) {
        listingRunners_ = std::make_unique<StoreWorkRunners>(1);
        listingRunners_->runStoreWork<bool>(
            this, "listingPriority", [] { return lowerToBackgroundPriority(); }, [](bool) {});
    }
    return *listingRunners_;
}

void InstanceCommands::handle(const InstanceRequest& request, std::shared_ptr<InstanceReply> reply) {
    if (!ready_) {
        // With 16 requests waiting, the next is refused at once; one without a reply is dropped
        // silently.
        if (waiting_.size() >= maxWaitingRequests) {
            if (reply) reply->answer(instanceProtocol::failed, QStringLiteral("Kavra is starting: try again shortly"));
            return;
        }
        waiting_.append({request, std::move(reply)});
        return;
    }
    run(request, reply);
}

// "25" gives 25, "2000000" gives 1000000, and "0", "-5" or an empty value gives none. The digits
// are checked first, so that a failed conversion below can only mean a number too large, which is
// clamped as well.
std::optional<int> InstanceCommands::listLimit(const QString& value) {
    if (value.isEmpty()) return std::nullopt;
    for (const QChar c : value)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok);
    // A failed conversion leaves 0 too, so `ok` must be asked along with it.
    if (ok && number == 0) return std::nullopt;
    // Digits past any number's range are past the bound too.
    return ok ? static_cast<int>(std::min<qulonglong>(number, maxListLimit)) : maxListLimit;
}

QString InstanceCommands::activationToken(const InstanceRequest& request) {
    QString token = request.argument(QString::fromLatin1(instanceProtocol::activationTokenArgument));
    return WindowManagerHints::isUsableActivationToken(token) ? token : QString();
}

void InstanceCommands::setReady() {
    if (ready_) return;
    ready_ = true;
    // The flag is set and the list emptied before the first request runs: one that comes in
    // meanwhile goes straight to run() and cannot change the list being walked.
    for (const auto& [request, reply] : std::exchange(waiting_, {})) run(request, reply);
}

void InstanceCommands::run(const InstanceRequest& request, const std::shared_ptr<InstanceReply>& reply) {
    const auto done = [&reply] {
        if (reply) reply->answer(instanceProtocol::done);
    };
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
            reply->holdUntilExit();
            reply->answer(instanceProtocol::done);
        }
        // Quitting waits for the next turn of the event loop, so that this call has returned by
        // then. The action is copied because the timer outlasts the call, and the timer is dropped
        // if this object goes first.
        QTimer::singleShot(0, this, [quit = actions_.quit] {
            if (quit) quit();
        });
        return;
    }
    if (command == QStringLiteral("list") || command == QStringLiteral("print") || command == QStringLiteral("copy"))
        return runHistory(request, reply);
    if (reply) reply->answer(instanceProtocol::usage, QStringLiteral("Unknown command: %1").arg(command));
}

namespace {

// There is no default case, so that a compiler can warn about an outcome added later.
int statusOf(HistoryCommands::Outcome outcome) {
    switch (outcome) {
        case HistoryCommands::Outcome::done: return instanceProtocol::done;
        case HistoryCommands::Outcome::vaultLocked: return instanceProtocol::vaultLocked;
        case HistoryCommands::Outcome::failed: break;
    }
    return instanceProtocol::failed;
}

// The listing's next page to the client, then the one after once the client
// has read most of it. A failure before the first page is the whole answer;
// one after it ends the streamed answer with its status. A client that goes
// ends the listing.
void sendListing(const std::shared_ptr<HistoryListing>& listing, const std::shared_ptr<InstanceReply>& reply,
                 bool opening) {
    // For three pages the reply gets a begin, three writes and a finish: `opening` is true for the
    // first page alone. The callback keeps the listing and the reply alive while the page is made.
    listing->next([listing, reply, opening](HistoryListing::Page page) {
        if (page.outcome != HistoryCommands::Outcome::done) {
            if (!opening) qWarning().noquote() << "Command-line listing cut short:" << page.message;
            return reply->fail(statusOf(page.outcome), page.message);
        }
        if (opening) reply->begin();
        reply->write(page.body);
        if (page.last) return reply->finish();
        reply->whenReadyForMore([listing, reply] { sendListing(listing, reply, false); });
    });
}

}  // namespace

void InstanceCommands::runHistory(const InstanceRequest& request, const std::shared_ptr<InstanceReply>& reply) {
    if (!reply) return;
    AppModel* model = actions_.model ? actions_.model() : nullptr;
    if (!model) return reply->answer(instanceProtocol::failed, QStringLiteral("The history is not open"));
    const auto completion = [reply](HistoryCommands::Answer answer) {
        reply->answer(statusOf(answer.outcome), answer.message, answer.body);
    };
    if (request.command == QStringLiteral("list")) {
        const std::optional<int> limit = listLimit(request.argument(QStringLiteral("limit")));
        if (!limit) return reply->answer(instanceProtocol::usage, QStringLiteral("--limit needs a number"));
        // The listing's store work may let go of the reply last; an unfinished
        // one ends its answer on the socket, which is this thread's.
        auto box = std::make_shared<std::shared_ptr<InstanceReply>>(reply);
        // `held` points to the same reply but has its own count, and its deleter deletes nothing:
        // it takes the real reference out of the box. On this thread that reference ends right
        // there; on another it moves into an empty queued call, which ends it on the application's
        // thread. As the box is emptied, destroying the deleter later releases nothing.
        const std::shared_ptr<InstanceReply> held(reply.get(), [box, thread = thread()](InstanceReply*) {
            std::shared_ptr<InstanceReply> last = std::exchange(*box, nullptr);
            if (QThread::currentThread() != thread)
                QMetaObject::invokeMethod(QCoreApplication::instance(), [last = std::move(last)] {}, Qt::QueuedConnection);
        });
        return sendListing(HistoryListing::make(*model,
                                                {.limit = *limit,
                                                 .search = request.argument(QStringLiteral("search")),
                                                 .json = request.has(QStringLiteral("json"))},
                                                &listingRunners()),
                           held, true);
    }
    bool ok = false;
    const qint64 id = request.argument(QStringLiteral("id")).toLongLong(&ok);
    // An empty, unreadable or too large ID fails the conversion; zero and negative ones are
    // refused here as well.
    if (!ok || id <= 0) return reply->answer(instanceProtocol::usage, QStringLiteral("A clip ID is needed"));
    if (request.command == QStringLiteral("print"))
        return HistoryCommands::print(*model, id, request.has(QStringLiteral("terminal")), completion);
    HistoryCommands::copy(*model, id, completion);
}

}  // namespace kavra
