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
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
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
constexpr std::size_t maxChangesInFlight = 8;  // changes read at once, the newest ones
constexpr std::size_t maxServesAtOnce = 32;    // readers of our data served at once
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

}  // namespace

struct WaylandPasteboard::Engine {
    // One selection change being read.
    struct Change {
        std::int64_t count = 0;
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
    struct Writer {
        int fd = -1;
        QByteArray data;
        qint64 offset = 0;
        Clock::time_point lastProgress;
        WaylandConnection::WatchId watch = 0;
        WaylandConnection::WatchId timer = 0;
    };

    Engine(WaylandPasteboard& owner, WaylandConnection& connection) : owner_(owner), connection_(connection) {}

    ~Engine() {
        for (auto& [id, w] : writers_) ::close(w.fd);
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
             .onFinished =
                 [this] { owner_.onLost(QStringLiteral("the clipboard device finished: its seat went away")); }});
        return control_ != nullptr;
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
        auto change = std::make_shared<Change>();
        change->count = count;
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
        if (change->lostOwner) return owner_.snapshots_.finishReplaced(change->count);
        finish(change->count, PasteboardTypeMap::contentsFromTargets(
                                  change->names, PasteboardReadRule::kept(change->names, std::move(change->read))));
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
        qCInfo(lcWaylandClipboard) << "Clipboard change dropped unread: replaced while" << maxChangesInFlight
                                   << "were being read changeCount=" << change->count;
        owner_.snapshots_.finishReplaced(change->count);
    }

    void finish(std::int64_t count, std::optional<PasteboardTypeMap::Contents> contents) {
        owner_.snapshots_.finishRead(count, std::move(contents));
    }

    // Every change still being read ends unread (the connection is gone).
    void abandonReads() {
        for (auto& [count, change] : std::exchange(changes_, {})) {
            change->done = true;
            finish(count, std::nullopt);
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
        if (!found || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
            ::close(fd);
            return;
        }
        // Any local client may ask without end: past the bound, the reader
        // that went longest without taking anything is let go.
        if (writers_.size() >= maxServesAtOnce) {
            const auto idlest =
                std::ranges::min_element(writers_, {}, [](const auto& entry) { return entry.second.lastProgress; });
            qCInfo(lcWaylandClipboard) << "Clipboard readers of our copy past" << maxServesAtOnce
                                       << "at once; the one idle longest is let go";
            endWriter(idlest->first);
        }
        const std::uint64_t id = nextWriter_++;
        Writer& w = writers_[id];
        w.fd = fd;
        w.data = std::move(data);
        w.lastProgress = Clock::now();
        w.watch = connection_.watch(fd, POLLOUT, [this, id](short) { onWritable(id); });
        scheduleWriter(id);
    }

    void scheduleWriter(std::uint64_t id) {
        Writer& w = writers_.at(id);
        w.timer = connection_.at(w.lastProgress + stalledReaderLimit, [this, id] {
            const auto found = writers_.find(id);
            if (found == writers_.end()) return;
            found->second.timer = 0;
            if (Clock::now() >= found->second.lastProgress + stalledReaderLimit) {
                qCInfo(lcWaylandClipboard)
                    << "Clipboard reader took nothing for" << stalledReaderLimit.count() << "s; its transfer ends";
                return endWriter(id);
            }
            scheduleWriter(id);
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
    std::unique_ptr<DataControl> control_;
    std::unique_ptr<PipeReader> reader_ = std::make_unique<PipeReader>(connection_);
    std::map<std::int64_t, std::shared_ptr<Change>> changes_;
    std::shared_ptr<DataControlOffer> current_;
    std::vector<std::shared_ptr<Served>> served_;
    std::map<std::uint64_t, Writer> writers_;
    std::uint64_t nextWriter_ = 1;
    std::optional<Clock::time_point> quitBegan_;
    bool initial_ = true;
};

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::connectDataControl(const QString& socket, OnLost onLost) {
    std::unique_ptr<WaylandPasteboard> p(new WaylandPasteboard);
    p->onLost_ = std::move(onLost);
    p->connection_ = std::make_unique<WaylandConnection>(socket);
    p->inspector_ = std::make_unique<WaylandClipboardInspector>(socket);
    if (!p->connection_->probe()) return nullptr;
    p->engine_ = std::make_unique<Engine>(*p, *p->connection_);
    if (!p->engine_->attach() || !p->connection_->roundtrip()) return nullptr;
    p->engine_->initial_ = false;
    p->protocol_ = p->engine_->control_->protocol();
    qCInfo(lcWaylandClipboard) << "Clipboard through Wayland data control:" << p->protocol_;
    p->connection_->start([raw = p.get()](const QString& reason) { raw->onLost(reason); });
    return p;
}

std::shared_ptr<FallbackPasteboard> WaylandPasteboard::connect(Fallback fallback, const QString& socket) {
    auto pasteboard = std::make_shared<FallbackPasteboard>([fallback = std::move(fallback)] {
        return qEnvironmentVariableIsEmpty("DISPLAY") || !fallback ? std::shared_ptr<Pasteboard>() : fallback();
    });
    // The warning comes once the X11 clipboard is watched, so that what it
    // says holds when it is read.
    std::unique_ptr<WaylandPasteboard> primary =
        connectDataControl(socket, [raw = pasteboard.get()](const QString& reason) {
            raw->primaryLost([reason](bool tookOver) {
                const QString lost = QStringLiteral("Wayland clipboard connection lost (%1);").arg(reason);
                if (tookOver)
                    qCWarning(lcWaylandClipboard).noquote()
                        << lost << "the clipboard is watched through X11 from now on";
                else
                    qCWarning(lcWaylandClipboard).noquote() << lost << "the clipboard is no longer watched";
            });
        });
    if (!primary) return nullptr;
    pasteboard->setPrimary(std::move(primary));
    return pasteboard;
}

WaylandPasteboard::~WaylandPasteboard() {
    inspector_.reset();
    if (connection_) connection_->stop();
    engine_.reset();
    connection_.reset();
}

// On the loop's thread: as it ends, or when the device finished.
void WaylandPasteboard::onLost(const QString& reason) {
    if (lost_.exchange(true)) return;
    engine_->abandonReads();
    {
        std::lock_guard lock(ownMutex_);
        writesPending_ = 0;
        sourceLive_ = false;
    }
    if (onLost_) onLost_(reason);
}

QString WaylandPasteboard::protocol() const {
    return connection_ && connection_->isRunning() && !lost_ ? protocol_ : QString();
}

void WaylandPasteboard::setSourceLive(bool live) {
    std::lock_guard lock(ownMutex_);
    sourceLive_ = live;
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
    connection_->post([this, began] { engine_->limitReadsForQuit(began); });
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
    }
    // The loop sets the selection; its echo is told apart there.
    const bool posted = !lost_ && connection_->post([this, items] { engine_->write(items); });
    if (!posted) {
        std::lock_guard lock(ownMutex_);
        --writesPending_;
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
