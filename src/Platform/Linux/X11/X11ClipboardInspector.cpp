// The inspector's reads of the CLIPBOARD, on a connection and thread of their own.
#include "Platform/Linux/X11/X11ClipboardInspector.h"

#include "Platform/Linux/X11/X11Display.h"
#include "Platform/Linux/X11/X11SelectionTransfer.h"
#include "Platform/PlatformClock.h"

#include <QLoggingCategory>
#include <QSet>
#include <QStringList>

#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

Q_LOGGING_CATEGORY(lcX11Inspector, "app.kavra.ClipboardManager.Pasteboard.Inspector")

namespace kavra {

namespace {

// Waits are cut into slices this long so that a newer inspection or the
// end of the worker is noticed soon.
constexpr int waitSliceMs = 50;

// These targets belong to the selection protocol and hold no clipboard content. Asking for them
// can even act on the owner: converting DELETE tells it to delete the selection.
bool isMetaTarget(const QString& name) {
    static const QSet<QString> names{QStringLiteral("TARGETS"),  QStringLiteral("TIMESTAMP"),
                                     QStringLiteral("MULTIPLE"), QStringLiteral("SAVE_TARGETS"),
                                     QStringLiteral("DELETE"),   QStringLiteral("INCR")};
    return names.contains(name);
}

// Why a read stopped before its end.
enum class Interruption { none, ownerChanged, superseded, timedOut, connectionLost, stopping };

// The answer for one target. `bytes`, `status`, `type` and `format` only count with the outcome
// `data`; with `interrupted`, the reason is in the worker's interruption_.
struct Received {
    // late: the owner named it but did not send it in time.
    enum class Outcome { data, noData, late, interrupted };
    Outcome outcome = Outcome::noData;
    QByteArray bytes = {};
    RepresentationStatus status = RepresentationStatus::complete;
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;

    static Received none() { return {}; }
    static Received notInTime() { return {.outcome = Outcome::late}; }
    static Received cutShort() { return {.outcome = Outcome::interrupted}; }
};

}  // namespace

// One thread takes the jobs in order and reads each over an X connection that is opened at the
// first job and kept for the next ones. The queue, the newest generation and the stop flag are
// shared under mutex_; all X state belongs to the thread alone.
class X11ClipboardInspector::Worker {
public:
    Worker() : thread_([this] { run(); }) {}

    // A running read notices the flag at its next check, at most about one wait slice later. Jobs
    // still queued are dropped without onFinished. The connection is closed only after the join,
    // since the thread uses it until then.
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
        if (c_) xcb_disconnect(c_);
    }

    void enqueue(std::int64_t changeCount, PasteboardInspectionRequest request) {
        {
            std::lock_guard lock(mutex_);
            // Raising latest_ along with the push is what supersedes older jobs. If job 1 is being
            // read when 2 and 3 arrive, 1 stops at its next check, 2 ends at its first one without
            // reading a target, and 3 is read; 1 and 2 still get their onFinished.
            jobs_.push_back({.changeCount = changeCount, .request = std::move(request), .generation = ++latest_});
        }
        wake_.notify_all();
    }

private:
    struct Job {
        std::int64_t changeCount = 0;
        PasteboardInspectionRequest request;
        std::uint64_t generation = 0;
    };

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            PasteboardInspection result{.changeCount = job.changeCount, .itemCount = 0};
            const Interruption interruption = inspect(job, result);
            // The worker is being destroyed, so the requester is not called any more.
            if (interruption == Interruption::stopping) return;
            if (interruption == Interruption::connectionLost) {
                qCWarning(lcX11Inspector) << "Clipboard inspection lost its connection to the X server";
                // The transfer works on the connection and goes first. Atom numbers are only valid
                // for the server that gave them, so the cached names go as well. With c_ null, the
                // next job connects anew.
                transfer_.reset();
                xcb_disconnect(std::exchange(c_, nullptr));
                atomNames_.clear();
            }
            // Called on the worker thread, also when the read was cut short; targets delivered
            // until then stand.
            job.request.onFinished(result);
        }
    }

    bool connectOnce() {
        if (c_) return !xcb_connection_has_error(c_);
        // A failed attempt leaves c_ null, so the next job tries again.
        const std::optional<X11Display> display = X11Display::connect();
        if (!display) return false;
        c_ = display->connection;
        clipboard_ = internAtom(c_, "CLIPBOARD");
        targets_ = internAtom(c_, "TARGETS");
        window_ = xcb_generate_id(c_);
        // Owners send large contents in pieces (INCR), each announced by a property change on this
        // window; without this mask those events would not arrive.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Never mapped: the window only serves as the requestor whose properties receive the
        // answers.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, display->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        transfer_.emplace(c_, window_, "KAVRA_INSPECTOR_", propertyCount);
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
        // XFixes expects a client to agree on a version before it uses other requests, so the
        // selection events are asked for only after this reply.
        XcbReply<xcb_xfixes_query_version_reply_t> version(
            xfixes && xfixes->present ? xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr)
                                      : nullptr);
        if (version) {
            xfixesEvent_ = xfixes->first_event;
            // Covers a new owner as well as one that goes away by destroying its window or closing
            // its connection.
            xcb_xfixes_select_selection_input(c_, window_, clipboard_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        } else {
            qCWarning(lcX11Inspector) << "The X server lacks XFixes: owner changes during an inspection go unseen";
        }
        xcb_flush(c_);
        return !xcb_connection_has_error(c_);
    }

    Interruption inspect(const Job& job, PasteboardInspection& result) {
        if (!connectOnce()) {
            qCWarning(lcX11Inspector) << "Clipboard inspection: no X display";
            return Interruption::none;
        }
        const XcbReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr));
        // Owner changes queued before the owner was asked are not this read's.
        drainEvents();
        ownerChanged_ = false;
        interruption_ = Interruption::none;
        if (!owner || owner->owner == XCB_WINDOW_NONE) {
            qCInfo(lcX11Inspector) << "Clipboard inspection: no owner changeCount=" << job.changeCount;
            return Interruption::none;
        }
        // One deadline for the whole inspection, the target list included. generation_ has to be
        // set before the first read, because interruption() compares it with latest_.
        deadline_ = PlatformClock::now() + x11transfer::ownerTimeout;
        generation_ = job.generation;

        // The limit is in bytes and an atom takes four.
        Received list = convertAndReceive(targets_, x11transfer::maxTargets * 4);
        if (list.outcome == Received::Outcome::interrupted) return interruption_;
        QStringList names;
        QList<xcb_atom_t> atoms;  // of `names`, in their order
        // Only a list in format 32 may be read as atoms; another format gives no names. The
        // division drops a partial atom: an over-size list is kept at its limit plus one byte, and
        // that odd byte is ignored.
        if (list.outcome == Received::Outcome::data && list.format == 32) {
            const auto* listed = reinterpret_cast<const xcb_atom_t*>(list.bytes.constData());
            for (qsizetype i = 0; i < list.bytes.size() / 4; ++i) {
                const QString name = atomName(listed[i]);
                // An owner may list a target twice; reading it once is enough.
                if (name.isEmpty() || isMetaTarget(name) || names.contains(name)) continue;
                names.append(name);
                atoms.append(listed[i]);
            }
        }
        result.itemCount = names.isEmpty() ? 0 : 1;
        int delivered = 0;
        int late = 0;
        const auto deliverLate = [&](const QString& name) {
            ++late;
            job.request.onTarget({.name = name, .data = {}, .status = RepresentationStatus::unavailable});
        };
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            Received target = convertAndReceive(atoms[i], pasteboardInspectionByteLimit);
            if (target.outcome == Received::Outcome::interrupted) {
                // Out of time: this target and the ones after it are listed unread.
                if (interruption_ == Interruption::timedOut)
                    for (qsizetype rest = i; rest < names.size(); ++rest) deliverLate(names[rest]);
                // If time runs out at the third of five targets, the third to fifth are listed as
                // unavailable. After an owner change or a newer inspection nothing more is listed,
                // since the rest no longer matters to this request.
                break;
            }
            // A target the owner names but refuses to convert is left out altogether, unlike a
            // late one, which is listed without data.
            if (target.outcome == Received::Outcome::noData) continue;
            if (target.outcome == Received::Outcome::late) {
                deliverLate(name);
                continue;
            }
            ++delivered;
            job.request.onTarget({.name = name, .data = std::move(target.bytes), .status = target.status});
        }
        if (interruption_ == Interruption::stopping) return interruption_;
        qCInfo(lcX11Inspector) << "Clipboard inspection changeCount=" << job.changeCount << "targets=" << names.size()
                               << "read=" << delivered << "late=" << late << "ended=" << static_cast<int>(interruption_);
        return interruption_;
    }

    // Serves events until `match` accepts one (returned), the target's time
    // runs out (null, noData) or the read is interrupted (null, interruption_ set).
    XcbReply<xcb_generic_event_t> waitFor(const std::function<bool(const xcb_generic_event_t*)>& match,
                                          PlatformClock::time_point until) {
        for (;;) {
            // Events already received are looked at before the clock, so an answer that came in
            // time counts even if the thread wakes up late. Events that do not match are dropped,
            // since only one request is waited for at a time.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                if (isOwnerChange(event)) {
                    // Whatever answers after this is another owner's.
                    std::free(event);
                    ownerChanged_ = true;
                    interruption_ = Interruption::ownerChanged;
                    return nullptr;
                }
                if (match(event)) {
                    return XcbReply<xcb_generic_event_t>(event);
                }
                std::free(event);
            }
            // Checked before `until`, so an inspection out of time is reported as timedOut and not
            // as a single late target.
            if (const Interruption why = interruption(); why != Interruption::none) {
                interruption_ = why;
                return nullptr;
            }
            if (PlatformClock::now() >= until) return nullptr;
            // Rounded up and kept to at least 1 ms, so that 0.4 ms left does not become a zero
            // timeout and a busy loop. With 3000 ms left the wait is 50 ms, after which the
            // interruptions are checked again.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - PlatformClock::now()).count();
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::clamp<long long>(left, 1, waitSliceMs)));
        }
    }

    // The order sets which reason wins when several hold. Stopping comes first because run() must
    // then leave without calling the requester.
    Interruption interruption() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return Interruption::stopping;
            if (latest_ != generation_) return Interruption::superseded;
        }
        if (xcb_connection_has_error(c_)) return Interruption::connectionLost;
        if (ownerChanged_) return Interruption::ownerChanged;
        if (PlatformClock::now() >= deadline_) return Interruption::timedOut;
        return Interruption::none;
    }

    bool isOwnerChange(const xcb_generic_event_t* event) const {
        // The mask removes the bit that marks events sent by another client. Extension events are
        // numbered from the server's first_event; 0 means XFixes is absent, and no event is taken
        // for an owner change.
        return xfixesEvent_ != 0 && (event->response_type & 0x7f) == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY;
    }

    void drainEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) std::free(event);
    }

    // Converts the selection into `target` and takes the answer, keeping at
    // most `limit` + 1 bytes (over-size past `limit`).
    Received convertAndReceive(xcb_atom_t target, qint64 limit) {
        // Checked before each request too, so a newer inspection is noticed between targets even
        // when the owner answers at once and no wait is needed.
        interruption_ = interruption();
        if (interruption_ != Interruption::none) return Received::cutShort();
        const xcb_atom_t property = transfer_->request(clipboard_, target, XCB_CURRENT_TIME).property;
        xcb_flush(c_);
        const XcbReply<xcb_generic_event_t> event = waitFor(
            [&](const xcb_generic_event_t* e) {
                return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                       transfer_->answers(*reinterpret_cast<const xcb_selection_notify_event_t*>(e), target, property);
            },
            std::min(deadline_, PlatformClock::now() + x11transfer::replyTimeout));
        if (!event) return interrupted(target);
        // A notify event without a property is how an owner refuses a conversion.
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == XCB_ATOM_NONE)
            return Received::none();
        // The transfer waits through waitFor(), so an owner change, a newer inspection or the end
        // of the worker also stops a read in the middle of its data.
        X11Transfer t = transfer_->receive([this](const X11SelectionTransfer::EventMatch& match,
                                                  PlatformClock::time_point until) { return waitFor(match, until); },
                                           property, limit, X11SelectionTransfer::OverSizeBytes::kept, deadline_);
        switch (t.outcome) {
            case X11Transfer::Outcome::refused:
            case X11Transfer::Outcome::failed: return Received::none();
            case X11Transfer::Outcome::stopped: return interrupted(target);
            case X11Transfer::Outcome::complete:
            case X11Transfer::Outcome::overSize: break;
        }
        Received received{.outcome = Received::Outcome::data,
                          .bytes = std::move(t.data),
                          .status = RepresentationStatus::complete,
                          .type = t.type,
                          .format = t.format};
        // The bytes kept so far are still delivered, marked as over-size.
        if (t.outcome == X11Transfer::Outcome::overSize) markOverSize(target, received);
        return received;
    }

    void markOverSize(xcb_atom_t target, Received& received) {
        received.status = RepresentationStatus::overSize;
        qCInfo(lcX11Inspector) << "Clipboard inspection:" << atomName(target) << "exceeds"
                               << pasteboardInspectionByteLimit << "bytes";
    }

    // A target that gave nothing in time is listed unread; an interrupted
    // read ends.
    Received interrupted(xcb_atom_t target) {
        // waitFor() returns null both for a spent reply time and for an interruption; only the
        // latter sets interruption_, which convertAndReceive() cleared beforehand.
        if (interruption_ != Interruption::none) return Received::cutShort();
        qCInfo(lcX11Inspector) << "Clipboard inspection: no answer in time for" << atomName(target);
        return Received::notInTime();
    }

    QString atomName(xcb_atom_t atom) { return atomNames_.of(c_, atom); }

    // Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    // The generation given to the newest job; a job with a lower one is superseded.
    std::uint64_t latest_ = 0;
    bool stopping_ = false;

    // Worker thread only.
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE, targets_ = XCB_ATOM_NONE;
    std::optional<X11SelectionTransfer> transfer_;  // into window_
    static constexpr int propertyCount = 8;
    // Stays 0 without XFixes.
    std::uint8_t xfixesEvent_ = 0;
    bool ownerChanged_ = false;
    // Why the current read was cut short; inspect() and interrupted() read it after a null or
    // interrupted result.
    Interruption interruption_ = Interruption::none;
    std::uint64_t generation_ = 0;
    PlatformClock::time_point deadline_;
    X11AtomNames atomNames_;

    std::thread thread_;  // last: started once the members above exist
};

// The thread starts here, but the X connection waits for the first inspection.
X11ClipboardInspector::X11ClipboardInspector() : worker_(std::make_unique<Worker>()) {}

// Defined where Worker is complete, as the unique_ptr needs; it blocks until the thread has ended.
X11ClipboardInspector::~X11ClipboardInspector() = default;

// Returns at once; the request's callbacks come from the worker thread.
void X11ClipboardInspector::inspect(std::int64_t changeCount, PasteboardInspectionRequest request) {
    worker_->enqueue(changeCount, std::move(request));
}

}  // namespace kavra
