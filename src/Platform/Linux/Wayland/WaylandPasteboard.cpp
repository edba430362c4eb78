// The Wayland clipboard through data control: change count, snapshots and writes.
#include "Platform/Linux/Wayland/WaylandPasteboard.h"

#include "Platform/Linux/Wayland/WaylandClipboardInspector.h"
#include "Platform/Linux/Wayland/WaylandConnection.h"
#include "Platform/Linux/Wayland/WaylandDataControl.h"
#include "Platform/Linux/Wayland/WaylandPipeReader.h"
#include "Platform/PasteboardReadRule.h"
#include "Platform/PasteboardSourceMarker.h"
#include "Platform/PasteboardTypeMap.h"

#include <QHash>
#include <QLoggingCategory>
#include <QtGlobal>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcWaylandClipboard, "app.kavra.ClipboardManager.Pasteboard.Wayland")

namespace kavra {

namespace {

using namespace std::chrono_literals;

constexpr auto replyTimeout = PasteboardReadRule::replyTimeout;
constexpr auto ownerTimeout = PasteboardReadRule::ownerTimeout;
constexpr auto sendingOwnerLimit = PasteboardReadRule::sendingOwnerLimit;
constexpr auto stalledReaderLimit = 30s;       // a reader of our data that takes nothing
constexpr auto reconnectInterval = 3s;         // between tries while the compositor cannot be reached
constexpr auto shedLogInterval = 10s;          // between lines about readers let go or refused
constexpr std::size_t maxChangesInFlight = 8;  // changes read at once, the newest ones
constexpr std::size_t maxServesAtOnce = 32;    // readers of our data served at once
constexpr std::size_t maxWaitingReaders = 8;   // past them, the newest requests weighed
constexpr auto settleDelay = 20ms;             // once requests past the bound stop coming
constexpr qint64 chunkBytes = 1 << 20;

using Clock = PlatformClock;
using TargetData = PasteboardTypeMap::TargetData;

// Text under the names X11 and older Wayland clients ask for besides the MIME ones.
QList<std::pair<QString, QByteArray>> servedTargets(const QList<PasteboardItem>& items) {
    QList<std::pair<QString, QByteArray>> targets = PasteboardTypeMap::targetsForItems(items);
    for (const auto& [target, data] : QList(targets))
        if (target == X11Target::utf8Text)
            for (const QString& alias : {X11Target::utf8String, QStringLiteral("TEXT"), QStringLiteral("STRING")})
                targets.append({alias, data});
    return targets;
}

// A key of what a read change holds, to tell the same copy offered again.
std::size_t contentsKey(const PasteboardTypeMap::Contents& contents) {
    std::size_t key = qHash(contents.items.size());
    for (const PasteboardItem& item : contents.items)
        for (const PasteboardRepresentation& r : item.representations)
            key = qHashMulti(key, r.typeId, r.data, static_cast<int>(r.status), r.size);
    for (const QUrl& url : contents.fileURLs) key = qHashMulti(key, url);
    return key;
}

}  // namespace

struct WaylandPasteboard::Engine {
    // One selection change being read.
    struct Change {
        std::int64_t count = 0;  // 0: the copy offered on connecting again, counted once read
        Clock::time_point observedAt;
        std::shared_ptr<DataControlOffer> offer;
        QStringList names;
        QList<PasteboardTypeMap::OfferedType> offered;
        Clock::time_point deadline;
        std::optional<Clock::time_point> supersededAt;
        QHash<QString, TargetData> read;
        QHash<QString, std::shared_ptr<PipeRead>> inFlight;
        bool lostOwner = false;
        bool done = false;
    };
    // One write of ours: the source and what it serves.
    struct Served {
        std::unique_ptr<DataControlSource> source;
        QList<std::pair<QString, QByteArray>> targets;
        bool live = true;
    };
    struct Waiting {
        int fd = -1;
        QByteArray data;
    };
    struct Writer {
        int fd = -1;
        QByteArray data;
        qint64 offset = 0;
        Clock::time_point lastProgress;
        WaylandConnection::WatchId watch = 0;
        WaylandConnection::WatchId timer = 0;
    };

    Engine(WaylandPasteboard& owner, WaylandConnection& connection, std::function<void(const QString&)> onGone)
        : owner_(owner), connection_(connection), onGone_(std::move(onGone)) {}

    ~Engine() {
        for (auto& [id, w] : writers_) ::close(w.fd);
        for (const Waiting& w : waiting_) ::close(w.fd);
        reader_.reset();
        changes_.clear();
        current_.reset();
        served_.clear();
        control_.reset();
    }

    bool attach() {
        control_ = DataControl::create(
            connection_,
            {.onSelection = [this](std::unique_ptr<DataControlOffer> offer) { onSelection(std::move(offer)); },
             // Nothing comes on a finished device: capture goes on as when the connection is lost.
             .onFinished = [this] { onGone_(QStringLiteral("the clipboard device finished: its seat went away")); }});
        return control_ != nullptr;
    }

    // Capture begins: what the clipboard held until now is no change.
    void beginCapture() {
        initial_ = false;
        initialOffer_ = current_;
    }

    // After a lost connection, first: the compositor offers its clipboard as
    // it is now. Where nothing took the place of our copy (ours went with the
    // connection), `own` is offered again; another owner's copy is read, and
    // recorded unless it is the one read last before the loss.
    void resume(const std::optional<QList<PasteboardItem>>& own) {
        const std::shared_ptr<DataControlOffer> offer = std::exchange(initialOffer_, nullptr);
        // A newer change came first: it is read as any other.
        if (current_ != offer) return;
        if (!offer) {
            if (own) write(*own);
            return;
        }
        // Our source of the lost connection, until the compositor has seen
        // it go: the clipboard it leaves empty takes ours again.
        if (PasteboardSourceMarker::isOwn(offer->mimeTypes())) {
            pendingOwn_ = own;
            return;
        }
        readChange(0, offer, Clock::now());
    }

    // --- capture ---

    void onSelection(std::unique_ptr<DataControlOffer> unique) {
        std::shared_ptr<DataControlOffer> offer(std::move(unique));
        const Clock::time_point at = Clock::now();
        // The clipboard as it was when we came is no change.
        if (initial_) {
            current_ = std::move(offer);
            return;
        }
        if (pendingOwn_ && !offer) {
            current_ = nullptr;
            return write(*std::exchange(pendingOwn_, std::nullopt));
        }
        if (offer && !PasteboardSourceMarker::isOwn(offer->mimeTypes())) pendingOwn_.reset();
        // Our own write coming back, told by its marker (the protocol
        // promises no order between it and our source's cancellation): no
        // change of its own. Ours again while our latest source is live:
        // once it was cancelled, another owner serves our copy.
        if (offer && PasteboardSourceMarker::isOwn(offer->mimeTypes())) {
            current_ = std::move(offer);
            if (served_.empty() || !served_.back()->live) return;
            owner_.setSourceLive(true);
            // Whatever is still being read was replaced by our write, even a
            // change counted after it that the compositor had set before.
            return supersedeAll(at);
        }
        newChange(std::move(offer), at);
    }

    // Every change still being read was replaced at `at`. A replaced owner
    // that has not begun to answer will not: its reads end now rather than
    // hold their pipes for their time.
    void supersedeAll(Clock::time_point at) {
        std::vector<std::pair<std::shared_ptr<Change>, std::shared_ptr<PipeRead>>> unanswered;
        for (auto& [count, change] : changes_) {
            if (!change->supersededAt) change->supersededAt = at;
            for (const std::shared_ptr<PipeRead>& read : std::as_const(change->inFlight))
                if (read->received == 0) unanswered.emplace_back(change, read);
        }
        for (const auto& [change, read] : unanswered) reader_->endNow(read, PipeRead::End::timedOut);
        reader_->reschedule();
    }

    void newChange(std::shared_ptr<DataControlOffer> offer, Clock::time_point at) {
        owner_.setSourceLive(false);
        current_ = offer;
        supersedeAll(at);
        // A flood of changes holds no more than a few being read.
        while (changes_.size() >= maxChangesInFlight) dropUnread(changes_.begin()->second);
        const std::int64_t count = owner_.countChange();
        if (!owner_.snapshots_.reserve(count, at)) return;
        if (!offer) return finish(count, PasteboardTypeMap::Contents{});
        readChange(count, std::move(offer), at);
    }

    // Starts reading the change `count` (0: the copy offered on connecting
    // again, counted once read) seen at `at`.
    void readChange(std::int64_t count, std::shared_ptr<DataControlOffer> offer, Clock::time_point at) {
        auto change = std::make_shared<Change>();
        change->count = count;
        change->observedAt = at;
        change->offer = std::move(offer);
        change->names = change->offer->mimeTypes();
        change->offered = PasteboardTypeMap::offeredTypes(change->names);
        change->deadline = at + ownerTimeout;
        changes_.emplace(count, change);
        proceed(change);
    }

    void proceed(const std::shared_ptr<Change>& change) {
        if (change->done) return;
        // A replaced owner's offer no longer answers: nothing more is asked of it.
        // Side by side: what a first answer makes moot is dropped after (kept()).
        const QList<PasteboardTypeMap::OfferedType> planned = PasteboardReadRule::wanted(change->names, change->read);
        const QList<PasteboardTypeMap::OfferedType> wanted =
            change->supersededAt ? QList<PasteboardTypeMap::OfferedType>() : planned;
        if (change->supersededAt && !planned.isEmpty()) change->lostOwner = true;
        for (const auto& type : wanted) {
            if (change->inFlight.contains(type.target)) continue;
            startRead(change, type);
        }
        if (!change->inFlight.isEmpty() || change->done) return;
        change->done = true;
        changes_.erase(change->count);
        if (change->lostOwner) {
            // The copy offered on connecting again, replaced: the newer change is read.
            if (change->count == 0) return;
            return owner_.snapshots_.finishReplaced(change->count);
        }
        PasteboardTypeMap::Contents contents = PasteboardTypeMap::contentsFromTargets(
            change->names, PasteboardReadRule::kept(change->names, std::move(change->read)));
        if (change->count == 0) {
            if (owner_.isLastRead(contents)) {
                qCInfo(lcWaylandClipboard) << "Clipboard offered on connecting again is the copy read last: no change";
                return;
            }
            change->count = owner_.countChange();
            if (!owner_.snapshots_.reserve(change->count, change->observedAt)) return;
        }
        finish(change->count, std::move(contents));
    }

    void startRead(const std::shared_ptr<Change>& change, const PasteboardTypeMap::OfferedType& type) {
        auto read = std::make_shared<PipeRead>();
        read->target = type.target;
        read->limit = PasteboardTypeMap::transferLimit(type.typeId);
        const std::weak_ptr<Change> weak = change;
        read->endsAt = [this, weak](const PipeRead& r) { return endOf(weak.lock().get(), r); };
        change->inFlight.insert(type.target, read);
        read->onEnd = [this, weak, target = type.target](PipeRead::End how) {
            if (const std::shared_ptr<Change> c = weak.lock()) onReadEnd(c, target, how);
        };
        reader_->start(*change->offer, read);
    }

    // When a read ends if its owner writes nothing more: after a second of
    // silence; at the change's 5 s unless the owner keeps writing, then up
    // to 60 s from the read's start; within a second of a newer change; at a
    // quit within the owner's 5 s from then.
    Clock::time_point endOf(const Change* change, const PipeRead& read) const {
        Clock::time_point end = read.lastData + replyTimeout;
        if (!change) return end;
        Clock::time_point hard =
            read.received > 0 ? std::max(change->deadline, read.started + sendingOwnerLimit) : change->deadline;
        if (quitBegan_) hard = std::min(hard, std::max(change->deadline, *quitBegan_ + ownerTimeout));
        if (change->supersededAt) hard = std::min(hard, *change->supersededAt + replyTimeout);
        return std::min(end, hard);
    }

    void onReadEnd(const std::shared_ptr<Change>& change, const QString& target, PipeRead::End how) {
        const std::shared_ptr<PipeRead> read = change->inFlight.take(target);
        if (!read) return;
        TargetData data;
        data.size = read->received;
        switch (how) {
            case PipeRead::End::complete:
                // A replaced owner's offer gives an empty answer: the copy
                // was replaced before it was read.
                if (read->received == 0 && change->supersededAt) change->lostOwner = true;
                data.status = RepresentationStatus::complete;
                data.data = std::move(read->data);
                data.size = data.data.size();
                break;
            case PipeRead::End::overSize:
                qCInfo(lcWaylandClipboard) << "Clipboard target" << target << "exceeds" << read->limit << "bytes";
                data.status = RepresentationStatus::overSize;
                data.size = read->limit + 1;
                break;
            case PipeRead::End::timedOut:
                if (change->supersededAt) {
                    qCInfo(lcWaylandClipboard) << "Clipboard transfer of" << target << "dropped after" << read->received
                                               << "bytes: its owner was replaced changeCount=" << change->count;
                    change->lostOwner = true;
                } else if (read->received == 0) {
                    qCWarning(lcWaylandClipboard)
                        << "Clipboard owner did not answer for" << target << "changeCount=" << change->count;
                } else {
                    qCWarning(lcWaylandClipboard) << "Clipboard owner stopped sending" << target << "after"
                                                  << read->received << "bytes changeCount=" << change->count;
                }
                break;
        }
        change->read.insert(target, data);
        proceed(change);
    }

    // The oldest change still being read, dropped as replaced. Taken by
    // value: its place in changes_ is all that may hold it.
    void dropUnread(std::shared_ptr<Change> change) {
        change->done = true;
        changes_.erase(change->count);
        for (const std::shared_ptr<PipeRead>& read : change->inFlight.values())
            reader_->endNow(read, PipeRead::End::timedOut);
        change->inFlight.clear();
        if (change->count == 0) return;
        qCInfo(lcWaylandClipboard) << "Clipboard change dropped unread: replaced while" << maxChangesInFlight
                                   << "were being read changeCount=" << change->count;
        owner_.snapshots_.finishReplaced(change->count);
    }

    void finish(std::int64_t count, std::optional<PasteboardTypeMap::Contents> contents) {
        owner_.noteRead(contents);
        owner_.snapshots_.finishRead(count, std::move(contents));
    }

    // Every change still being read ends unread (the connection is gone).
    void abandonReads() {
        for (auto& [count, change] : std::exchange(changes_, {})) {
            change->done = true;
            if (count > 0) finish(count, std::nullopt);
        }
    }

    void limitReadsForQuit(Clock::time_point began) {
        quitBegan_ = began;
        reader_->reschedule();
    }

    // --- copy-back ---

    void write(const QList<PasteboardItem>& items) {
        auto served = std::make_shared<Served>();
        served->targets = servedTargets(items);
        served->targets.append({PasteboardSourceMarker::name(), QByteArray()});
        const std::weak_ptr<Served> weak = served;
        served->source = control_->createSource(
            {.onSend = [this, weak](const QString& mimeType, int fd) { serve(weak.lock(), mimeType, fd); },
             .onCancelled =
                 [this, weak] {
                     const std::shared_ptr<Served> s = weak.lock();
                     if (!s) return;
                     s->live = false;
                     if (served_.empty() || served_.back() == s) owner_.setSourceLive(false);
                     // Released outside its own event's dispatch.
                     connection_.post([this, s] { std::erase(served_, s); });
                 }});
        for (const auto& [target, data] : served->targets) served->source->offer(target);
        control_->setSelection(served->source.get());
        served_.push_back(served);
        owner_.writeSet();
        connection_.flush();
    }

    void serve(const std::shared_ptr<Served>& served, const QString& mimeType, int fd) {
        QByteArray data;
        bool found = false;
        if (served)
            for (const auto& [target, bytes] : served->targets)
                if (target == mimeType) {
                    data = bytes;
                    found = true;
                    break;
                }
        if (!found) {
            ::close(fd);
            return;
        }
        if (writers_.size() < maxServesAtOnce && waiting_.empty()) return accept(fd, std::move(data));
        // Any local client may ask without end, and the compositor drops us
        // when the descriptors it passes on pile up: past the bound the
        // requests are only taken off the connection, and the newest few
        // are weighed once they stop coming (settle()).
        waiting_.push_back({fd, std::move(data)});
        if (waiting_.size() > maxWaitingReaders) {
            ::close(waiting_.front().fd);
            waiting_.pop_front();
            noteShed();
        }
        lastWaiting_ = Clock::now();
        if (!settleTimer_) scheduleSettle();
    }

    void scheduleSettle() {
        settleTimer_ = connection_.at(lastWaiting_ + settleDelay, [this] {
            settleTimer_ = 0;
            if (Clock::now() < lastWaiting_ + settleDelay) return scheduleSettle();
            settle();
        });
    }

    // The requests that came past the bound, newest kept: each takes the
    // place of a reader that has taken nothing, else is refused with
    // nothing. One that has begun to take our copy is never cut short: a
    // part would be pasted as if it were the whole.
    void settle() {
        while (!waiting_.empty()) {
            if (writers_.size() >= maxServesAtOnce && !letGoOfAnIdleReader()) break;
            Waiting next = std::move(waiting_.front());
            waiting_.pop_front();
            accept(next.fd, std::move(next.data));
        }
        for (const Waiting& refused : std::exchange(waiting_, {})) {
            ::close(refused.fd);
            noteShed();
        }
    }

    void accept(int fd, QByteArray data) {
        if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
            ::close(fd);
            return;
        }
        const std::uint64_t id = nextWriter_++;
        Writer& w = writers_[id];
        w.fd = fd;
        w.data = std::move(data);
        w.lastProgress = Clock::now();
        w.watch = connection_.watch(fd, POLLOUT, [this, id](short) { onWritable(id); });
        scheduleWriter(id, w.lastProgress + stalledReaderLimit);
    }

    // What the reader has taken of what we wrote to it: the rest waits in its pipe.
    static qint64 taken(const Writer& w) {
        int waiting = 0;
        if (ioctl(w.fd, FIONREAD, &waiting) != 0) return w.offset;
        return w.offset - waiting;
    }

    // Lets go of the reader that went longest without taking anything, of
    // those that have taken nothing yet; false when every one has begun.
    bool letGoOfAnIdleReader() {
        std::vector<std::pair<Clock::time_point, std::uint64_t>> idle;
        for (const auto& [id, w] : writers_)
            if (taken(w) == 0) idle.emplace_back(w.lastProgress, id);
        std::ranges::sort(idle);
        for (const auto& [since, id] : idle)
            if (letGo(id)) {
                noteShed();
                return true;
            }
        return false;
    }

    // Ends a reader that has taken nothing with nothing: what we wrote is
    // taken back out of its pipe first (through a read end of our own), so
    // that it reads an empty answer, never the first part of our copy.
    // False, and it goes on, when it began to take it meanwhile or its pipe
    // cannot be opened.
    bool letGo(std::uint64_t id) {
        Writer& w = writers_.at(id);
        if (w.offset > 0) {
            const std::string path = "/proc/self/fd/" + std::to_string(w.fd);
            const int back = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (back < 0) return false;
            const int capacity = fcntl(w.fd, F_GETPIPE_SZ);
            scratch_.resize(std::max<qint64>(capacity > 0 ? capacity : 0, w.offset));
            // One read takes all the pipe holds at once: the end of what we wrote.
            const ssize_t n = ::read(back, scratch_.data(), scratch_.size());
            ::close(back);
            const qint64 drained = n > 0 ? n : 0;
            if (drained < w.offset) {
                // It took the rest: what was taken back is written again.
                w.offset -= drained;
                return false;
            }
        }
        endWriter(id);
        return true;
    }

    // A reader let go or refused: one line for a burst of them.
    void noteShed() {
        ++shed_;
        const Clock::time_point now = Clock::now();
        if (lastShedLine_ && now < *lastShedLine_ + shedLogInterval) return;
        qCInfo(lcWaylandClipboard).nospace()
            << "Clipboard readers of our copy past " << maxServesAtOnce << " at once: " << shed_
            << " that took nothing let go or refused with nothing";
        lastShedLine_ = now;
        shed_ = 0;
    }

    void scheduleWriter(std::uint64_t id, Clock::time_point when) {
        writers_.at(id).timer = connection_.at(when, [this, id] {
            const auto found = writers_.find(id);
            if (found == writers_.end()) return;
            Writer& w = found->second;
            w.timer = 0;
            const Clock::time_point now = Clock::now();
            if (now < w.lastProgress + stalledReaderLimit)
                return scheduleWriter(id, w.lastProgress + stalledReaderLimit);
            if (taken(w) == 0 && letGo(id)) {
                qCInfo(lcWaylandClipboard)
                    << "Clipboard reader took nothing for" << stalledReaderLimit.count() << "s; let go with nothing";
                return;
            }
            // One that has begun waits for as long as it holds its pipe.
            scheduleWriter(id, now + stalledReaderLimit);
        });
    }

    // Writes what the pipe takes now; a slow reader holds only its own pipe.
    void onWritable(std::uint64_t id) {
        const auto found = writers_.find(id);
        if (found == writers_.end()) return;
        Writer& w = found->second;
        while (w.offset < w.data.size()) {
            const ssize_t n = ::write(w.fd, w.data.constData() + w.offset,
                                      static_cast<size_t>(std::min<qint64>(w.data.size() - w.offset, chunkBytes)));
            if (n > 0) {
                w.offset += n;
                w.lastProgress = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            break;  // the reader went away
        }
        endWriter(id);
    }

    void endWriter(std::uint64_t id) {
        const auto found = writers_.find(id);
        if (found == writers_.end()) return;
        connection_.unwatch(found->second.watch);
        if (found->second.timer) connection_.cancel(found->second.timer);
        ::close(found->second.fd);
        writers_.erase(found);
    }

    WaylandPasteboard& owner_;
    WaylandConnection& connection_;
    std::function<void(const QString&)> onGone_;
    std::unique_ptr<DataControl> control_;
    std::unique_ptr<PipeReader> reader_ = std::make_unique<PipeReader>(connection_);
    std::map<std::int64_t, std::shared_ptr<Change>> changes_;
    std::shared_ptr<DataControlOffer> current_;
    std::vector<std::shared_ptr<Served>> served_;
    std::map<std::uint64_t, Writer> writers_;
    std::uint64_t nextWriter_ = 1;
    std::deque<Waiting> waiting_;  // requests past the bound, until settle()
    Clock::time_point lastWaiting_;
    WaylandConnection::WatchId settleTimer_ = 0;
    std::vector<char> scratch_;  // what is taken back out of a pipe
    std::int64_t shed_ = 0;
    std::optional<Clock::time_point> lastShedLine_;
    std::optional<Clock::time_point> quitBegan_;
    bool initial_ = true;
    std::shared_ptr<DataControlOffer> initialOffer_;   // the clipboard when we came, until resume()
    std::optional<QList<PasteboardItem>> pendingOwn_;  // offered again once our old source is gone
};

// One connection to the compositor and the engine on its loop.
struct WaylandPasteboard::Link {
    std::unique_ptr<WaylandConnection> connection;
    std::unique_ptr<Engine> engine;
    std::atomic<bool> lost{false};

    ~Link() {
        if (connection) connection->stop();
        engine.reset();
        connection.reset();
    }
};

std::shared_ptr<WaylandPasteboard::Link> WaylandPasteboard::makeLink() {
    auto link = std::make_shared<Link>();
    link->connection = std::make_unique<WaylandConnection>(socket_);
    if (!link->connection->probe()) return nullptr;
    link->engine = std::make_unique<Engine>(*this, *link->connection,
                                            [this, raw = link.get()](const QString& reason) { onLost(*raw, reason); });
    if (!link->engine->attach() || !link->connection->roundtrip()) return nullptr;
    link->engine->beginCapture();
    return link;
}

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::connectDataControl(const QString& socket, Events events) {
    std::unique_ptr<WaylandPasteboard> p(new WaylandPasteboard);
    p->socket_ = socket;
    p->events_ = std::move(events);
    p->inspector_ = std::make_unique<WaylandClipboardInspector>(socket);
    const std::shared_ptr<Link> link = p->makeLink();
    if (!link) return nullptr;
    p->protocol_ = link->engine->control_->protocol();
    qCInfo(lcWaylandClipboard) << "Clipboard through Wayland data control:" << p->protocol_;
    p->startLink(link, false);
    p->reconnector_ = std::thread([raw = p.get()] { raw->reconnect(); });
    return p;
}

std::shared_ptr<FallbackPasteboard> WaylandPasteboard::connect(Fallback fallback, const QString& socket) {
    auto pasteboard = std::make_shared<FallbackPasteboard>([fallback = std::move(fallback)] {
        return qEnvironmentVariableIsEmpty("DISPLAY") || !fallback ? std::shared_ptr<Pasteboard>() : fallback();
    });
    // The warning comes once the X11 clipboard is watched, so that what it
    // says holds when it is read.
    FallbackPasteboard* raw = pasteboard.get();
    std::unique_ptr<WaylandPasteboard> primary = connectDataControl(
        socket,
        {.onLost =
             [raw](const QString& reason) {
                 raw->primaryLost([reason](bool tookOver) {
                     const QString lost =
                         QStringLiteral("Wayland clipboard connection lost (%1) and not made again;").arg(reason);
                     if (tookOver)
                         qCWarning(lcWaylandClipboard).noquote()
                             << lost << "the clipboard is watched through X11 until it is";
                     else
                         qCWarning(lcWaylandClipboard).noquote() << lost << "the clipboard is not watched until it is";
                 });
             },
         .onBack =
             [raw](Resume resume) {
                 raw->primaryBack(std::move(resume), [] {
                     qCWarning(lcWaylandClipboard)
                         << "Wayland clipboard connection made again; the clipboard is watched through it";
                 });
             }});
    if (!primary) return nullptr;
    pasteboard->setPrimary(std::move(primary));
    return pasteboard;
}

WaylandPasteboard::~WaylandPasteboard() {
    {
        std::lock_guard lock(reconnectMutex_);
        stopping_ = true;
    }
    reconnectWake_.notify_all();
    if (reconnector_.joinable()) reconnector_.join();
    inspector_.reset();
    waiting_.reset();
    std::shared_ptr<Link> link;
    {
        std::lock_guard lock(linkMutex_);
        link = std::move(link_);
    }
}

std::shared_ptr<WaylandPasteboard::Link> WaylandPasteboard::currentLink() const {
    std::lock_guard lock(linkMutex_);
    return link_;
}

void WaylandPasteboard::startLink(const std::shared_ptr<Link>& link, bool again) {
    std::optional<PlatformClock::time_point> quitBegan;
    {
        std::lock_guard lock(linkMutex_);
        link_ = link;
        quitBegan = quitBegan_;
    }
    lost_ = false;
    Link* raw = link.get();
    raw->connection->start([this, raw](const QString& reason) { onLost(*raw, reason); });
    if (quitBegan) raw->connection->post([raw, began = *quitBegan] { raw->engine->limitReadsForQuit(began); });
    if (!again) return;
    std::optional<QList<PasteboardItem>> own;
    {
        std::lock_guard lock(ownMutex_);
        if (std::exchange(offerAgain_, false)) own = ownItems_;
    }
    raw->connection->post([raw, own = std::move(own)] { raw->engine->resume(own); });
}

// On the loop's thread: as it ends, or when the device finished.
void WaylandPasteboard::onLost(Link& link, const QString& reason) {
    if (link.lost.exchange(true)) return;
    lost_ = true;
    link.engine->abandonReads();
    {
        // Ours went with the connection: offered again on the next.
        std::lock_guard lock(ownMutex_);
        offerAgain_ = writesPending_ > 0 || sourceLive_;
        if (!offerAgain_) ownItems_.clear();
        writesPending_ = 0;
        sourceLive_ = false;
    }
    {
        std::lock_guard lock(reconnectMutex_);
        lostReason_ = reason;
    }
    reconnectWake_.notify_all();
}

void WaylandPasteboard::reconnect() {
    std::unique_lock lock(reconnectMutex_);
    for (;;) {
        reconnectWake_.wait(lock, [&] { return stopping_ || lostReason_; });
        if (stopping_) return;
        const QString reason = *std::exchange(lostReason_, std::nullopt);
        lock.unlock();
        {
            // Its loop has ended (or ends now, the device finished); it goes
            // with its last user.
            std::shared_ptr<Link> old;
            std::lock_guard linkLock(linkMutex_);
            old = std::move(link_);
        }
        std::shared_ptr<Link> link = makeLink();
        lock.lock();
        while (!link && !stopping_) {
            if (!lossReported_) {
                lossReported_ = true;
                lock.unlock();
                if (events_.onLost) events_.onLost(reason);
                lock.lock();
            }
            if (reconnectWake_.wait_for(lock, reconnectInterval, [&] { return stopping_; })) return;
            lock.unlock();
            link = makeLink();
            lock.lock();
        }
        if (stopping_) return;
        if (lossReported_) {
            // The fallback serves meanwhile: capture goes on once it has handed over.
            waiting_ = std::move(link);
            lock.unlock();
            if (events_.onBack)
                events_.onBack([this](std::int64_t count) { resumeFrom(count); });
            else
                resumeFrom(changeCount_);
            lock.lock();
            continue;
        }
        lock.unlock();
        startLink(link, true);
        qCWarning(lcWaylandClipboard).noquote()
            << QStringLiteral("Wayland clipboard connection lost (%1); connected again").arg(reason);
        lock.lock();
    }
}

// Main thread, or the reconnection's when nothing falls back.
void WaylandPasteboard::resumeFrom(std::int64_t count) {
    std::shared_ptr<Link> link;
    {
        std::lock_guard lock(reconnectMutex_);
        link = std::move(waiting_);
        lossReported_ = false;
    }
    if (!link) return;
    {
        std::lock_guard lock(followMutex_);
        if (count > changeCount_) changeCount_ = count;
    }
    startLink(link, true);
}

void WaylandPasteboard::noteRead(const std::optional<PasteboardTypeMap::Contents>& contents) {
    std::lock_guard lock(ownMutex_);
    lastRead_ = contents ? std::optional(contentsKey(*contents)) : std::nullopt;
}

bool WaylandPasteboard::isLastRead(const PasteboardTypeMap::Contents& contents) const {
    std::lock_guard lock(ownMutex_);
    return lastRead_ == contentsKey(contents);
}

QString WaylandPasteboard::protocol() const {
    const std::shared_ptr<Link> link = currentLink();
    return link && link->connection->isRunning() && !lost_ ? protocol_ : QString();
}

void WaylandPasteboard::setSourceLive(bool live) {
    std::lock_guard lock(ownMutex_);
    sourceLive_ = live;
    if (!live && writesPending_ == 0) ownItems_.clear();
}

void WaylandPasteboard::writeSet() {
    std::lock_guard lock(ownMutex_);
    writesPending_ = std::max(writesPending_ - 1, 0);
    sourceLive_ = true;
}

std::int64_t WaylandPasteboard::countChange() {
    std::lock_guard lock(followMutex_);
    const std::int64_t count = ++changeCount_;
    if (followed_) followed_();
    return count;
}

std::int64_t WaylandPasteboard::followChanges(std::function<void()> counted) {
    std::lock_guard lock(followMutex_);
    followed_ = std::move(counted);
    return changeCount_.load();
}

bool WaylandPasteboard::isAvailable() const { return true; }

std::int64_t WaylandPasteboard::changeCount() const { return changeCount_.load(); }

void WaylandPasteboard::startSnapshots(std::function<void()> onSnapshot) { snapshots_.start(std::move(onSnapshot)); }

void WaylandPasteboard::stopSnapshots() { snapshots_.stop(); }

QList<PasteboardSnapshot> WaylandPasteboard::takeSnapshots(std::int64_t after) { return snapshots_.take(after); }

void WaylandPasteboard::limitReadsForQuit(PlatformClock::time_point began) {
    std::shared_ptr<Link> link;
    {
        std::lock_guard lock(linkMutex_);
        quitBegan_ = began;
        link = link_;
    }
    if (link) link->connection->post([raw = link.get(), began] { raw->engine->limitReadsForQuit(began); });
}

PasteboardWriteResult WaylandPasteboard::write(const QList<PasteboardItem>& items) {
    PasteboardSnapshot snapshot = PasteboardSnapshotQueue::ownWrite(items);
    snapshot.changeCount = ++changeCount_;
    const std::int64_t count = snapshot.changeCount;
    snapshots_.reserve(count, snapshot.observedAt);
    // Held from now on: a change the loop handles before it sets our
    // selection does not release it.
    {
        std::lock_guard lock(ownMutex_);
        ++writesPending_;
        ownItems_ = items;
    }
    // The loop sets the selection; its echo is told apart there.
    const std::shared_ptr<Link> link = currentLink();
    const bool posted =
        !lost_ && link && link->connection->post([raw = link.get(), items] { raw->engine->write(items); });
    if (!posted) {
        // Offered once the connection is made again.
        std::lock_guard lock(ownMutex_);
        --writesPending_;
        offerAgain_ = true;
    }
    qCInfo(lcWaylandClipboard) << "Clipboard written changeCount=" << count << "items=" << items.size()
                               << "bytes=" << snapshot.dataSize() << "held=" << posted;
    snapshots_.finish(std::move(snapshot));
    return {.changeCount = count, .ownership = posted ? PasteboardOwnership::held : PasteboardOwnership::notHeld};
}

bool WaylandPasteboard::ownsClipboard() const {
    std::lock_guard lock(ownMutex_);
    return writesPending_ > 0 || sourceLive_;
}

void WaylandPasteboard::inspect(PasteboardInspectionRequest request) {
    inspector_->inspect(changeCount(), std::move(request));
}

}  // namespace kavra
