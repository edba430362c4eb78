// CLIPBOARD owner changes and their transfers, on a thread of their own.
#include "Platform/Linux/X11/X11SelectionReader.h"

#include <QHash>
#include <QLoggingCategory>

#include "Platform/Linux/X11/X11Display.h"
#include "Platform/Linux/X11/X11SelectionTransfer.h"
#include "Platform/PasteboardReadRule.h"
#include "Platform/StallWatch.h"

#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcX11Clipboard, "app.kavra.ClipboardManager.Pasteboard")

namespace kavra {
namespace {

struct Transfer {
    RepresentationStatus status = RepresentationStatus::unavailable;
    QByteArray data;
    qint64 size = 0;
    std::uint8_t format = 0;
};

class Reader final : public X11SelectionReader {
public:
    Reader(xcb_connection_t* c, xcb_window_t root, std::uint8_t xfixesEvent, Handlers handlers)
        : c_(c), root_(root), xfixesEvent_(xfixesEvent), handlers_(std::move(handlers)) {
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        clipboard_ = internAtom(c_, "CLIPBOARD");
        targets_ = internAtom(c_, "TARGETS");
        incr_ = internAtom(c_, "INCR");
        utf8String_ = internAtom(c_, "UTF8_STRING");
        // Text first: an owner that serves one INCR transfer at a time drops
        // the requests that come meanwhile, and text is what most copies are.
        for (const char* name : {"UTF8_STRING", "image/png", "text/uri-list"})
            speculativeTargets_.push_back(internAtom(c_, name));
        // Requestor windows for the reader's life: an owner that answers
        // after we gave up must find its window, as some owners exit on
        // BadWindow. Each change takes one that no other change uses: an
        // owner serving an INCR transfer may take the deletion of any
        // property of its requestor window for its go-ahead (xclip does), so
        // the chunks of a replaced owner's transfer, read to their end on
        // its window, must not make the next owner send on unread. Property
        // names differ per window, so that a property tells its window.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        requestors_.reserve(requestorCount);
        for (int i = 0; i < requestorCount; ++i) {
            const xcb_window_t window = xcb_generate_id(c_);
            xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
            const std::string prefix = "KAVRA_CLIPBOARD_TRANSFER_" + std::to_string(i) + '_';
            requestors_.emplace_back(c_, window, prefix.c_str(), transferProperties);
        }
        // TARGETS lists go to a window of their own: an owner serving an
        // INCR transfer may take the deletion of any property of its
        // requestor window for the one it waits for (xclip does), and sends
        // on before its chunk was read. The list is read and deleted while
        // the early answers of the payloads wait.
        listWindow_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, listWindow_, root_, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        listTransfer_.emplace(c_, listWindow_, "KAVRA_CLIPBOARD_TARGETS_", listProperties);
        xcb_flush(c_);
        thread_ = std::thread([this] { run(); });
    }

    ~Reader() override {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
        ::close(wakeFd_);
        xcb_disconnect(c_);
    }

    bool subscribe() {
        xcb_void_cookie_t cookie =
            xcb_xfixes_select_selection_input_checked(c_, root_, clipboard_,
                                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        XcbReply<xcb_generic_error_t> error(xcb_request_check(c_, cookie));
        return !error;
    }

    void limitReadsForQuit(PlatformClock::time_point began) override {
        const auto end = began + x11transfer::ownerTimeout;
        auto expected = kNoLimit;
        readsLimitedTo_.compare_exchange_strong(expected, end.time_since_epoch().count());
    }

    std::uint32_t currentOwner() const override {
        XcbReply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr));
        return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    }

private:
    // The first owner change after a change.
    struct Replacement {
        std::uint16_t sequence;  // of the last request of ours the server had processed then
        bool ownerGone;          // the owner's window was destroyed or its client closed
    };

    struct Conversion {
        xcb_atom_t target;
        xcb_atom_t property;
        std::uint32_t sequence;  // of the ConvertSelection request
        int incrEnds = 0;        // the change's incrEnds when it was sent
    };

    struct Pending {
        std::int64_t changeCount = 0;
        xcb_window_t owner = XCB_WINDOW_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        std::size_t requestor = 0;  // the window its payloads are converted into
        std::optional<Replacement> replacement = std::nullopt;
        // TARGETS and the usual payloads, asked for as soon as the change
        // was seen, so that an owner replaced soon after its copy (as one
        // copy after another replaces it) has got what it needs to answer.
        std::optional<Conversion> listing = std::nullopt;
        QHash<xcb_atom_t, Conversion> early = {};
        bool lostOwner = false;  // a conversion would reach, or reached, a later owner
        // INCR transfers of this owner that ended, read or drained, and when
        // it last sent a chunk of one being drained.
        int incrEnds = 0;
        PlatformClock::time_point heardAt = {};
    };

    // An INCR answer being read to its end unread, for the owner of `changeCount`.
    struct Drain {
        std::int64_t changeCount;
        PlatformClock::time_point startedAt;
        PlatformClock::time_point lastChunkAt;
        bool chunkWaiting = false;  // came while a transfer was being received: to be served after it
        bool started = true;        // an INCR transfer under way, not an answer still to be looked at
    };

    // A conversion left before its answer came: the answer, when it comes,
    // is drained.
    struct Unanswered {
        xcb_atom_t target;
        std::int64_t changeCount;
    };

    void run() {
        while (!stopping_) {
            drainEvents();
            if (xcb_connection_has_error(c_)) {
                qCWarning(lcX11Clipboard) << "Clipboard connection to the X server was lost";
                return;
            }
            if (pending_.empty()) {
                expireDrains();
                waitReadable(msUntilNextDrainExpiry());
                continue;
            }
            // Changes seen while this one is read are appended; a deque keeps
            // references to its front valid.
            Pending& next = pending_.front();
            std::optional<PasteboardTypeMap::Contents> contents = read(next);
            const std::int64_t changeCount = next.changeCount;
            const bool replaced = !contents && next.replacement.has_value();
            forget(next);
            pending_.pop_front();
            if (replaced)
                handlers_.onReplaced(changeCount);
            else
                handlers_.onRead(changeCount, std::move(contents));
        }
    }

    void waitReadable(int timeoutMs) {
        pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        ::poll(fds, 2, timeoutMs);
    }

    bool isOwnerChange(const xcb_generic_event_t* event) const {
        return (event->response_type & 0x7f) == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY;
    }

    void handleOwnerChange(const xcb_generic_event_t* event) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection != clipboard_) return;
        if (!pending_.empty() && !pending_.back().replacement)
            pending_.back().replacement =
                Replacement{.sequence = notify->sequence,
                            .ownerGone = notify->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER};
        const X11ChangeTicket ticket = handlers_.onChange({.owner = notify->owner, .observedAt = PlatformClock::now()});
        if (ticket.decision != X11ChangeDecision::read) return;
        const std::size_t requestor = freestRequestor(nullptr);
        Pending& change = pending_.emplace_back(Pending{.changeCount = ticket.changeCount,
                                                        .owner = notify->owner,
                                                        .time = notify->selection_timestamp,
                                                        .requestor = requestor});
        if (change.owner != XCB_WINDOW_NONE && hasRoomForEarlyConversions(requestor)) {
            askEarly(change);
            xcb_flush(c_);
        }
    }

    // The requestor window with the fewest changes and transfers of others
    // on it, taken in turn among equals.
    std::size_t freestRequestor(const Pending* self) {
        std::vector<int> uses(requestors_.size());
        for (const Pending& change : pending_)
            if (&change != self) ++uses[change.requestor];
        for (const xcb_atom_t property : outstanding_.keys())
            if (const auto index = requestorOf(property)) ++uses[*index];
        for (const xcb_atom_t property : drains_.keys())
            if (const auto index = requestorOf(property)) ++uses[*index];
        std::size_t chosen = nextRequestor_ % uses.size();
        for (std::size_t i = 0; i < uses.size(); ++i) {
            const std::size_t index = (nextRequestor_ + i) % uses.size();
            if (uses[index] < uses[chosen]) chosen = index;
        }
        nextRequestor_ = chosen + 1;
        return chosen;
    }

    std::optional<std::size_t> requestorOf(xcb_atom_t property) const {
        for (std::size_t i = 0; i < requestors_.size(); ++i)
            if (requestors_[i].owns(property)) return i;
        return std::nullopt;
    }

    // Whether the window's pool has properties for one change's early
    // conversions besides those in use and those the change being read may
    // still need.
    bool hasRoomForEarlyConversions(std::size_t requestor) const {
        qsizetype inUse = 0;
        for (const xcb_atom_t property : outstanding_.keys()) inUse += requestors_[requestor].owns(property);
        for (const xcb_atom_t property : drains_.keys()) inUse += requestors_[requestor].owns(property);
        return inUse + 1 + static_cast<qsizetype>(speculativeTargets_.size()) + propertiesForARead <=
               requestors_[requestor].propertyCount();
    }

    void askEarly(Pending& change) {
        change.listing = convert(change, targets_);
        if (!change.listing) return;
        for (const xcb_atom_t target : speculativeTargets_)
            if (const std::optional<Conversion> conversion = convert(change, target))
                change.early.insert(target, *conversion);
    }

    // Drops what is still outstanding of a change: its answers, when they
    // come, are not for anyone.
    void forget(Pending& change) {
        if (change.listing) cancel(change, *std::exchange(change.listing, std::nullopt));
        for (const Conversion& conversion : std::exchange(change.early, {})) cancel(change, conversion);
        std::erase_if(stashedNotifies_, [&](const xcb_selection_notify_event_t& n) {
            return n.property == XCB_ATOM_NONE ? std::ranges::find(outstanding_, n.target) == outstanding_.end()
                                               : !outstanding_.contains(n.property);
        });
    }

    // Serves every event in order until one that `match` accepts arrives
    // (which is returned), the deadline passes or `abandon` holds (null): owner
    // changes are queued at once and answers to other conversions kept, so
    // that a transfer in progress holds back no later change.
    XcbReply<xcb_generic_event_t> waitForEvent(const X11SelectionTransfer::EventMatch& match,
                                               const std::function<bool()>& abandon,
                                               PlatformClock::time_point deadline) {
        for (;;) {
            if (abandon()) return nullptr;
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                if (!isOwnerChange(event) && match(event)) return XcbReply<xcb_generic_event_t>(event);
                serve(event);
                std::free(event);
                if (abandon()) return nullptr;
            }
            if (stopping_ || xcb_connection_has_error(c_)) return nullptr;
            expireDrains();
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - PlatformClock::now());
            if (left.count() <= 0) return nullptr;
            const int drainExpiry = msUntilNextDrainExpiry();
            waitReadable(drainExpiry < 0 ? static_cast<int>(left.count())
                                         : std::min(static_cast<int>(left.count()), drainExpiry));
        }
    }

    void serve(const xcb_generic_event_t* event) {
        if (isOwnerChange(event))
            handleOwnerChange(event);
        else if (!serveDrain(event))
            stashIfAnswer(event);
    }

    // Serves whatever events have already arrived.
    void drainEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            serve(event);
            std::free(event);
        }
    }

    std::optional<PasteboardTypeMap::Contents> read(Pending& change) {
        if (change.owner == XCB_WINDOW_NONE) return PasteboardTypeMap::Contents{};
        if (!change.listing) {
            change.requestor = freestRequestor(&change);
            askEarly(change);
            xcb_flush(c_);
        }
        std::optional<PasteboardTypeMap::Contents> contents =
            change.listing ? readWith(change, PlatformClock::now() + x11transfer::ownerTimeout) : std::nullopt;
        if (change.lostOwner) {
            qCInfo(lcX11Clipboard) << "Clipboard owner was replaced before it was read changeCount="
                                   << change.changeCount;
            return std::nullopt;
        }
        return contents;
    }

    // Whether conversion request `sequence` reached the owner of `change`.
    // Every event carries the sequence number of the last request of ours
    // the server had processed when it made the event, so the owner change
    // that replaced the change's owner tells which of our conversions came
    // before it; a conversion that reached the old owner is still answered
    // by it after it lost the clipboard, unless its window went away.
    static bool reachedOwner(const Pending& change, std::uint32_t sequence) {
        if (!change.replacement) return true;
        if (change.replacement->ownerGone) return false;
        return static_cast<std::int16_t>(change.replacement->sequence - static_cast<std::uint16_t>(sequence)) >= 0;
    }

    std::optional<PasteboardTypeMap::Contents> readWith(Pending& change, PlatformClock::time_point deadline) {
        const Conversion listing = *change.listing;
        change.listing.reset();
        const Transfer list = receive(change, listing, x11transfer::maxTargets * 4, deadline);
        if (change.lostOwner) return std::nullopt;
        if (list.status != RepresentationStatus::complete || list.format != 32) {
            qCInfo(lcX11Clipboard) << "Clipboard owner gave no targets changeCount=" << change.changeCount;
            return std::nullopt;
        }
        QStringList names;
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list.data.constData());
        for (qsizetype i = 0; i < list.data.size() / 4; ++i) {
            const QString name = atomName(atoms[i]);
            if (!name.isEmpty() && !names.contains(name)) names.append(name);
        }
        // Early conversions of targets not offered are left at once: an
        // owner that answers them by INCR must not be kept waiting while the
        // others are read, as some answer nothing else meanwhile.
        for (auto it = change.early.begin(); it != change.early.end();) {
            if (names.contains(atomName(it.key()))) {
                ++it;
                continue;
            }
            cancel(change, *it);
            it = change.early.erase(it);
        }
        QHash<QString, PasteboardTypeMap::TargetData> read;
        readUsableTargets(names, read, change, deadline);
        // Answers not needed are left: those given are read to their end
        // unread, later ones when they come.
        for (const Conversion& conversion : std::exchange(change.early, {})) cancel(change, conversion);
        // An owner change made before one of our conversions reached the
        // server comes before that conversion's answer, so none slips past.
        if (change.lostOwner) return std::nullopt;
        return PasteboardTypeMap::contentsFromTargets(names, read);
    }

    // Reads the targets capture can use (PasteboardReadRule).
    void readUsableTargets(const QStringList& names, QHash<QString, PasteboardTypeMap::TargetData>& read,
                           Pending& change, PlatformClock::time_point deadline) {
        const auto readOne = [&](const PasteboardTypeMap::OfferedType& type) {
            if (change.lostOwner) return false;
            const qint64 limit = PasteboardTypeMap::transferLimit(type.typeId);
            // Both UTF-8 names carry the same text: the answer to the early
            // request for UTF8_STRING spares a request that a quickly
            // replaced owner would not live to answer.
            if (type.target == X11Target::utf8Text && names.contains(QStringLiteral("UTF8_STRING")) &&
                change.early.contains(utf8String_)) {
                const Transfer t = transfer(change, utf8String_, limit, deadline);
                if (t.status != RepresentationStatus::unavailable || change.lostOwner) {
                    read.insert(type.target, {.status = t.status, .data = t.data, .size = t.size});
                    return t.status == RepresentationStatus::complete;
                }
            }
            const Transfer t = transfer(change, atomNamed(type.target), limit, deadline);
            read.insert(type.target, {.status = t.status, .data = t.data, .size = t.size});
            return t.status == RepresentationStatus::complete;
        };
        // One at a time, in the shared order: each answer may make later groups moot.
        while (!change.lostOwner) {
            const QList<PasteboardTypeMap::OfferedType> wanted = PasteboardReadRule::wanted(names, read);
            if (wanted.isEmpty()) break;
            readOne(wanted.first());
        }
    }

    QString atomName(xcb_atom_t atom) { return atomNames_.of(c_, atom); }

    // An atom by name, asked of the server once.
    xcb_atom_t atomNamed(const QString& name) {
        if (const auto it = atoms_.constFind(name); it != atoms_.constEnd()) return *it;
        const xcb_atom_t atom = internAtom(c_, name.toUtf8().constData());
        atoms_.insert(name, atom);
        return atom;
    }

    // One conversion of the selection into `target`, bounded by `limit`
    // bytes, 1 s per reply or chunk and the change's deadline. A conversion
    // of the target sent when the change was seen is used instead of a new one.
    Transfer transfer(Pending& change, xcb_atom_t target, qint64 limit, PlatformClock::time_point deadline) {
        if (const auto sent = change.early.constFind(target); sent != change.early.constEnd()) {
            const Conversion conversion = *sent;
            change.early.erase(sent);
            return receive(change, conversion, limit, deadline);
        }
        drainEvents();
        const std::optional<Conversion> conversion = convert(change, target);
        if (!conversion) return Transfer{};
        xcb_flush(c_);
        return receive(change, *conversion, limit, deadline);
    }

    // Asks the owner to convert into `target` (the caller flushes); none,
    // with lostOwner set, once the change's owner has been replaced, as the
    // request would reach a later owner.
    std::optional<Conversion> convert(Pending& change, xcb_atom_t target) {
        if (change.replacement) {
            change.lostOwner = true;
            return std::nullopt;
        }
        const X11SelectionTransfer::Request request =
            transferFor(change, target).request(clipboard_, target, change.time, [this](xcb_atom_t property) {
                return outstanding_.contains(property) || drains_.contains(property);
            });
        newValues_.remove(request.property);
        // A late answer to a conversion left in this property could no
        // longer be told from this one's.
        unanswered_.remove(request.property);
        drains_.remove(request.property);
        outstanding_.insert(request.property, target);
        return Conversion{
            .target = target, .property = request.property, .sequence = request.sequence, .incrEnds = change.incrEnds};
    }

    // Keeps the answer to a conversion still to be received (an owner answers
    // in order, so those of later ones come while an earlier one is read).
    void stashIfAnswer(const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return;
        const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (!isRequestor(n->requestor)) return;
        const bool awaited = n->property == XCB_ATOM_NONE
                                 ? std::ranges::find(outstanding_, n->target) != outstanding_.end()
                                 : outstanding_.contains(n->property);
        if (awaited) stashedNotifies_.push_back(*n);
    }

    // The answer to `conversion` when it has come.
    std::optional<xcb_selection_notify_event_t> takeStashed(const Conversion& conversion) {
        const auto it = std::ranges::find_if(stashedNotifies_, [&](const xcb_selection_notify_event_t& n) {
            return transferOf(conversion.property).answers(n, conversion.target, conversion.property);
        });
        if (it == stashedNotifies_.end()) return std::nullopt;
        const xcb_selection_notify_event_t answer = *it;
        stashedNotifies_.erase(it);
        return answer;
    }

    // Leaves a conversion nobody needs: an answer already given is read to
    // its end unread, one still to come when it comes.
    void cancel(const Pending& change, const Conversion& conversion) {
        if (const std::optional<xcb_selection_notify_event_t> answer = takeStashed(conversion)) {
            if (answer->property != XCB_ATOM_NONE) startDrain(conversion.property, change.changeCount);
        } else if (outstanding_.contains(conversion.property)) {
            unanswered_.insert(conversion.property,
                               Unanswered{.target = conversion.target, .changeCount = change.changeCount});
        }
        outstanding_.remove(conversion.property);
    }

    // Drains the answer in `property`: whole, it is deleted; INCR, its
    // chunks are deleted as they come (`started`: the transfer was begun).
    // While a transfer is being received nothing is deleted on its window:
    // an owner that takes any deletion on its requestor window for the one
    // it waits for (xclip) would send on before its chunk was read. The
    // drain goes on after.
    void startDrain(xcb_atom_t property, std::int64_t changeCount, bool started = false) {
        const auto now = PlatformClock::now();
        if (isReceivingOn(property)) {
            drains_.insert(property, Drain{.changeCount = changeCount,
                                           .startedAt = now,
                                           .lastChunkAt = now,
                                           .chunkWaiting = true,
                                           .started = started});
            return;
        }
        X11SelectionTransfer& transfer = transferOf(property);
        const X11SelectionTransfer::Drain state = started ? transfer.drainChunk(property) : transfer.drain(property);
        if (state == X11SelectionTransfer::Drain::going)
            drains_.insert(property, Drain{.changeCount = changeCount,
                                           .startedAt = now,
                                           .lastChunkAt = now,
                                           .chunkWaiting = false,
                                           .started = true});
        else if (started)
            incrEnded(changeCount);
    }

    // A chunk of a drained transfer, or a late answer to a left conversion.
    bool serveDrain(const xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            const auto it = drains_.find(p->atom);
            if (it == drains_.end()) {
                // Values an owner put in a property we await: more than one
                // before we read it means chunks sent on unasked.
                if (p->state == XCB_PROPERTY_NEW_VALUE && outstanding_.contains(p->atom) &&
                    p->window == transferOf(p->atom).requestor())
                    ++newValues_[p->atom];
                return false;
            }
            if (!transferOf(p->atom).isChunk(event, p->atom)) return false;
            it->lastChunkAt = PlatformClock::now();
            heardFrom(it->changeCount);
            if (isReceivingOn(p->atom)) {
                it->chunkWaiting = true;
                return true;
            }
            drainChunk(p->atom);
            return true;
        }
        if (type != XCB_SELECTION_NOTIFY) return false;
        const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (!isRequestor(n->requestor) || n->property == XCB_ATOM_NONE) return false;
        const auto it = unanswered_.find(n->property);
        if (it == unanswered_.end() || it->target != n->target) return false;
        const std::int64_t changeCount = it->changeCount;
        unanswered_.erase(it);
        startDrain(n->property, changeCount);
        return true;
    }

    void drainChunk(xcb_atom_t property) {
        const auto it = drains_.find(property);
        if (it == drains_.end()) return;
        const std::int64_t changeCount = it->changeCount;
        const bool started = it->started;
        it->chunkWaiting = false;
        X11SelectionTransfer& transfer = transferOf(property);
        const X11SelectionTransfer::Drain state = started ? transfer.drainChunk(property) : transfer.drain(property);
        if (state == X11SelectionTransfer::Drain::going) {
            it->started = true;
            return;
        }
        drains_.remove(property);
        if (started) incrEnded(changeCount);
    }

    // Goes on with the drains held back while a transfer was received.
    void resumeDrains() {
        QList<xcb_atom_t> waiting;
        for (auto it = drains_.cbegin(); it != drains_.cend(); ++it)
            if (it->chunkWaiting) waiting.append(it.key());
        for (const xcb_atom_t property : waiting) drainChunk(property);
    }

    // Gives up on drains whose owner stopped sending, or that go on too long.
    void expireDrains() {
        const auto now = PlatformClock::now();
        for (auto it = drains_.begin(); it != drains_.end();) {
            if (it->chunkWaiting || (now - it->lastChunkAt < drainSilence && now - it->startedAt < drainLimit)) {
                ++it;
                continue;
            }
            qCInfo(lcX11Clipboard) << "Clipboard owner stopped sending a transfer left unread changeCount="
                                   << it->changeCount;
            transferOf(it.key()).holdLeft(it.key());
            it = drains_.erase(it);
        }
    }

    // Milliseconds until the next drain could expire; -1 for none.
    int msUntilNextDrainExpiry() const {
        if (drains_.isEmpty()) return -1;
        auto next = PlatformClock::time_point::max();
        for (const Drain& drain : drains_)
            next = std::min({next, drain.lastChunkAt + drainSilence, drain.startedAt + drainLimit});
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - PlatformClock::now()).count();
        return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60000));
    }

    X11SelectionTransfer& transferFor(const Pending& change, xcb_atom_t target) {
        return target == targets_ ? *listTransfer_ : requestors_[change.requestor];
    }
    // The transfer whose pool holds `property`.
    X11SelectionTransfer& transferOf(xcb_atom_t property) {
        if (const auto index = requestorOf(property)) return requestors_[*index];
        return *listTransfer_;
    }
    bool isReceivingOn(xcb_atom_t property) { return transferOf(property).requestor() == receivingOn_; }
    bool isRequestor(xcb_window_t window) const {
        return window == listWindow_ ||
               std::ranges::any_of(requestors_, [&](const X11SelectionTransfer& t) { return t.requestor() == window; });
    }

    Pending* pendingChange(std::int64_t changeCount) {
        for (Pending& change : pending_)
            if (change.changeCount == changeCount) return &change;
        return nullptr;
    }

    void heardFrom(std::int64_t changeCount) {
        if (Pending* change = pendingChange(changeCount)) change->heardAt = PlatformClock::now();
    }

    void incrEnded(std::int64_t changeCount) {
        if (Pending* change = pendingChange(changeCount)) {
            ++change->incrEnds;
            change->heardAt = PlatformClock::now();
        }
    }

    // The answer to `conversion`, bounded by `limit` bytes. An INCR transfer
    // stops as soon as the change's owner has been replaced: the newer
    // change is read at once, not after a large transfer nobody will keep;
    // the rest of it is drained meanwhile, as is the rest of one over-size.
    Transfer receive(Pending& change, Conversion conversion, qint64 limit, PlatformClock::time_point deadline) {
        Transfer result;
        const xcb_atom_t target = conversion.target;
        bool askedAgain = false;
        const auto waitStart = PlatformClock::now();
        std::optional<xcb_selection_notify_event_t> answer;
        for (;;) {
            answer = takeStashed(conversion);
            while (!answer) {
                // An owner that serves one INCR transfer at a time drops the
                // requests that came during one: a request sent before such
                // a transfer of this owner ended is asked again, once.
                if (!askedAgain && change.incrEnds != conversion.incrEnds) {
                    askedAgain = true;
                    if (!reachedOwner(change, conversion.sequence)) break;
                    cancel(change, conversion);
                    drainEvents();
                    const std::optional<Conversion> again = convert(change, target);
                    if (!again) return result;
                    xcb_flush(c_);
                    conversion = *again;
                    if ((answer = takeStashed(conversion))) break;
                }
                const auto heard = change.heardAt;
                const int ends = change.incrEnds;
                // An owner still sending chunks of another transfer is alive.
                const auto silentSince = std::max(waitStart, heard);
                const XcbReply<xcb_generic_event_t> event = waitForEvent(
                    [&](const xcb_generic_event_t* e) {
                        return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                               transferOf(conversion.property)
                                   .answers(*reinterpret_cast<const xcb_selection_notify_event_t*>(e), target,
                                            conversion.property);
                    },
                    [&] {
                        return !reachedOwner(change, conversion.sequence) || change.heardAt != heard ||
                               change.incrEnds != ends;
                    },
                    std::min(deadline, silentSince + x11transfer::replyTimeout));
                if (event) {
                    CaptureWork::received();
                    answer = *reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
                    break;
                }
                if (!reachedOwner(change, conversion.sequence)) break;
                if (change.heardAt == heard && change.incrEnds == ends) break;  // the wait is over
            }
            outstanding_.remove(conversion.property);
            // The owner change that tells may have come before the answer
            // was awaited, or with it.
            if (!reachedOwner(change, conversion.sequence)) {
                change.lostOwner = true;
                if (answer && answer->property != XCB_ATOM_NONE) startDrain(conversion.property, change.changeCount);
                return result;
            }
            if (!answer) {
                // Without TARGETS the change is unreadable, which the monitor
                // reports itself.
                if (stopping_ || target == targets_)
                    qCInfo(lcX11Clipboard) << "Clipboard owner did not answer for" << atomName(target)
                                           << "changeCount=" << change.changeCount;
                else
                    qCWarning(lcX11Clipboard) << "Clipboard owner did not answer for" << atomName(target)
                                              << "changeCount=" << change.changeCount;
                unanswered_.insert(conversion.property,
                                   Unanswered{.target = target, .changeCount = change.changeCount});
                return result;
            }
            if (answer->property == XCB_ATOM_NONE) return result;
            if (newValues_.take(conversion.property) <= 1) break;
            // Its owner sent on before we read, taking the deletion of
            // another of our properties for its go-ahead: what is there is
            // not the answer. It is read to its end unread, and asked for
            // again once that end came.
            qCInfo(lcX11Clipboard) << "Clipboard answer for" << atomName(target)
                                   << "was overwritten before it was read changeCount=" << change.changeCount;
            startDrain(conversion.property, change.changeCount, true);
            if (askedAgain) return result;
            conversion.incrEnds = change.incrEnds;
        }
        const auto superseded = [&] { return change.replacement.has_value(); };
        receivingOn_ = transferOf(conversion.property).requestor();
        // Each chunk that comes is the capture's progress; at a quit the
        // transfer gets no more than its owner's time.
        const auto chunk = [&](const X11SelectionTransfer::EventMatch& match, PlatformClock::time_point until) {
            XcbReply<xcb_generic_event_t> event = waitForEvent(match, superseded, limitedForQuit(until, deadline));
            if (event) CaptureWork::received();
            return event;
        };
        const X11Transfer t =
            transferOf(conversion.property)
                .receive(chunk, conversion.property, limit, X11SelectionTransfer::OverSizeBytes::dropped,
                         std::max(deadline, PlatformClock::now() + x11transfer::sendingOwnerLimit));
        receivingOn_ = XCB_WINDOW_NONE;
        const bool incremental = t.type == incr_;
        result.format = t.format;
        switch (t.outcome) {
            case X11Transfer::Outcome::complete:
                result.data = t.data;
                result.size = t.size;
                result.status = RepresentationStatus::complete;
                if (incremental) ++change.incrEnds;
                break;
            case X11Transfer::Outcome::overSize:
                qCInfo(lcX11Clipboard) << "Clipboard target" << atomName(target) << "exceeds" << limit << "bytes";
                result.size = t.size;
                result.status = RepresentationStatus::overSize;
                if (incremental) startDrain(conversion.property, change.changeCount, true);
                break;
            case X11Transfer::Outcome::stopped:
                if (superseded()) {
                    qCInfo(lcX11Clipboard) << "Clipboard transfer of" << atomName(target) << "dropped after" << t.size
                                           << "bytes: its owner was replaced changeCount=" << change.changeCount;
                    change.lostOwner = true;
                } else {
                    qCWarning(lcX11Clipboard) << "Clipboard owner stopped sending" << atomName(target) << "after"
                                              << t.size << "bytes changeCount=" << change.changeCount;
                }
                startDrain(conversion.property, change.changeCount, true);
                break;
            case X11Transfer::Outcome::refused:
            case X11Transfer::Outcome::failed: break;
        }
        resumeDrains();
        return result;
    }

    // `until`, or earlier once a quit limited the reads: the change's own
    // deadline, or the quit's limit when that comes later.
    PlatformClock::time_point limitedForQuit(PlatformClock::time_point until,
                                             PlatformClock::time_point deadline) const {
        const auto limit = readsLimitedTo_.load();
        if (limit == kNoLimit) return until;
        return std::min(until, std::max(deadline, PlatformClock::time_point(PlatformClock::duration(limit))));
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    // Per window: enough for the early conversions of the changes waiting
    // to be read that share it; propertiesForARead are kept for the one
    // being read.
    static constexpr int requestorCount = 8;
    static constexpr int transferProperties = 64;
    static constexpr int listProperties = 64;
    static constexpr int propertiesForARead = 16;
    // A drain gives up after this long without a chunk, or in all.
    static constexpr std::chrono::milliseconds drainSilence = x11transfer::ownerTimeout;
    static constexpr std::chrono::milliseconds drainLimit = x11transfer::leftIncrHold;
    std::uint8_t xfixesEvent_;
    Handlers handlers_;
    int wakeFd_ = -1;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE, targets_ = XCB_ATOM_NONE, incr_ = XCB_ATOM_NONE, utf8String_ = XCB_ATOM_NONE;
    std::vector<X11SelectionTransfer> requestors_;  // one per requestor window
    std::size_t nextRequestor_ = 0;
    xcb_window_t listWindow_ = XCB_WINDOW_NONE;
    std::optional<X11SelectionTransfer> listTransfer_;  // TARGETS, into listWindow_
    std::atomic<bool> stopping_{false};
    // When a quit's limit ends every read, in PlatformClock's ticks.
    static constexpr PlatformClock::rep kNoLimit = PlatformClock::duration::max().count();
    std::atomic<PlatformClock::rep> readsLimitedTo_{kNoLimit};
    // Reader thread only.
    std::deque<Pending> pending_;  // the front one is being read
    // Conversions sent and not yet answered (property to target), and
    // answers that came while another was awaited.
    QHash<xcb_atom_t, xcb_atom_t> outstanding_;
    std::vector<xcb_selection_notify_event_t> stashedNotifies_;
    QHash<xcb_atom_t, Unanswered> unanswered_;    // by property
    QHash<xcb_atom_t, Drain> drains_;             // by property
    QHash<xcb_atom_t, int> newValues_;            // values put in an awaited property, by property
    xcb_window_t receivingOn_ = XCB_WINDOW_NONE;  // the window an answer is being received on
    std::vector<xcb_atom_t> speculativeTargets_;  // asked for with each change's TARGETS
    X11AtomNames atomNames_;
    QHash<QString, xcb_atom_t> atoms_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<X11SelectionReader> X11SelectionReader::start(Handlers handlers, QString* error) {
    const std::optional<X11Display> display = X11Display::connect();
    if (!display) {
        *error = QStringLiteral("no X display");
        return nullptr;
    }
    xcb_connection_t* c = display->connection;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    XcbReply<xcb_xfixes_query_version_reply_t> version(
        xfixes && xfixes->present ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr)
                                  : nullptr);
    if (!version) {
        xcb_disconnect(c);
        *error = QStringLiteral("the X server lacks XFixes");
        return nullptr;
    }
    auto reader = std::make_unique<Reader>(c, display->root, xfixes->first_event, std::move(handlers));
    if (!reader->subscribe()) {
        *error = QStringLiteral("clipboard events refused");
        return nullptr;
    }
    return reader;
}

}  // namespace kavra
