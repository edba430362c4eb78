// The inspector's reads of the Wayland clipboard, on a connection of their own.
#include "Platform/Linux/Wayland/WaylandClipboardInspector.h"

#include "Platform/Linux/Wayland/WaylandConnection.h"
#include "Platform/Linux/Wayland/WaylandDataControl.h"
#include "Platform/Linux/Wayland/WaylandPipeReader.h"
#include "Platform/PasteboardReadRule.h"
#include "Platform/PasteboardSourceMarker.h"

#include <QLoggingCategory>

#include <wayland-client.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Reads each format the clipboard's owner offers and hands the bytes to the caller through the
// request's callbacks. A worker thread takes the queued inspections in order, connects when needed
// and posts each to the connection's loop thread, which waits for a sync, reads the formats one
// after another and reports the end. The worker sleeps until then, so one inspection is under way
// at a time. A newer inspection or an owner change cuts the current one short. The threads share
// the queue and the flags under the mutex.
Q_DECLARE_LOGGING_CATEGORY(lcWaylandClipboard)

namespace kavra {

class WaylandClipboardInspector::Worker {
public:
    explicit Worker(QString socket) : socket_(std::move(socket)), thread_([this] { run(); }) {}

    // The flag is set under the lock: otherwise it could change between the worker's test and its
    // sleep, the notification would be lost and join() would hang. Inspections still queued are
    // dropped without onFinished. A request's callback must not destroy the inspector, since on
    // the worker thread join() would wait for itself.
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void enqueue(std::int64_t changeCount, PasteboardInspectionRequest request) {
        {
            std::lock_guard lock(mutex_);
            // Generations start at 1 and grow in queue order, so an inspection is superseded as
            // soon as latest_ differs from its own.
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
    // One inspection under way, on the loop thread.
    struct Run {
        Job job;
        QStringList names;
        qsizetype next = 0;
        PlatformClock::time_point deadline;
        std::uint64_t selection = 0;  // the selection event it reads
        std::shared_ptr<DataControlOffer> offer;
        std::shared_ptr<PipeRead> read;
        wl_callback* sync = nullptr;
    };

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            const PasteboardInspection none{.changeCount = job.changeCount, .itemCount = 0};
            if (!connectOnce()) {
                qCWarning(lcWaylandClipboard) << "Clipboard inspection: the compositor cannot be reached";
                job.request.onFinished(none);
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                // Cleared before the post: the loop may finish the inspection before this thread
                // locks again, and clearing it afterwards would erase that end and leave the wait
                // below stuck.
                runDone_ = false;
            }
            // Shared with the posted call, so that the request is still here to be finished if the
            // loop never runs it. Once `begun` is true the job has been moved into the run, and
            // this thread must leave it alone.
            auto shared = std::make_shared<Job>(std::move(job));
            auto begun = std::make_shared<std::atomic<bool>>(false);
            if (!connection_->post([this, shared, begun] {
                    *begun = true;
                    begin(std::move(*shared));
                })) {
                shared->request.onFinished(none);
                continue;
            }
            std::unique_lock lock(mutex_);
            // No generation is 0, so an inspection already waiting wakes the loop at once. With 2
            // under way and 3 queued, latest_ is 3 and differs from 0: one poke is posted, and the
            // next comes only when 4 is queued.
            std::uint64_t poked = 0;
            for (;;) {
                wake_.wait(lock,
                           [&] { return stopping_ || runDone_ || lost_ || (latest_ != poked && !jobs_.empty()); });
                if (stopping_ || runDone_) break;
                if (lost_) {
                    // The loop ended before it took the inspection.
                    lock.unlock();
                    // Called without the lock, because a callback that asks for another inspection
                    // takes the same mutex in enqueue(). A run that had begun was already finished
                    // by the handler given to start().
                    if (!*begun) shared->request.onFinished(none);
                    lock.lock();
                    break;
                }
                // A newer inspection ends this one early.
                poked = latest_;
                connection_->post([this] { endSuperseded(); });
            }
            if (stopping_) break;
        }
        disconnect();
    }

    bool connectOnce() {
        if (connection_ && connection_->isRunning()) return true;
        disconnect();
        connection_ = std::make_unique<WaylandConnection>(socket_);
        if (!connection_->probe()) return disconnect(), false;
        control_ = DataControl::create(*connection_, {.onSelection =
                                                          [this](std::unique_ptr<DataControlOffer> offer) {
                                                              current_ = std::move(offer);
                                                              // Raised before the read is ended, so that its onEnd
                                                              // finds a different selection and hands nothing
                                                              // over. While the sync is pending the run has no
                                                              // offer yet, and the change only replaces what
                                                              // onSynced() will pick up.
                                                              ++selection_;
                                                              // An owner change ends the read with what the first owner
                                                              // gave.
                                                              if (run_ && run_->offer && run_->read)
                                                                  reader_->endNow(run_->read, PipeRead::End::timedOut);
                                                          },
                                                      .onFinished = [] {}});
        if (!control_ || !connection_->roundtrip()) return disconnect(), false;
        reader_ = std::make_unique<PipeReader>(*connection_);
        {
            std::lock_guard lock(mutex_);
            // Cleared before the loop starts, whose end may set it again at once.
            lost_ = false;
        }
        connection_->start([this](const QString& reason) {
            qCInfo(lcWaylandClipboard) << "Clipboard inspection's connection ended:" << reason;
            // The run is finished before lost_ is set, so the worker cannot disconnect or finish
            // the same request while this still uses it.
            if (run_) finish();
            {
                std::lock_guard lock(mutex_);
                lost_ = true;
            }
            wake_.notify_all();
        });
        return true;
    }

    // After the loop ended: nothing runs on it any more.
    void disconnect() {
        // The loop is stopped before its objects are touched, and the connection goes last because
        // the others were made on it.
        if (connection_) connection_->stop();
        if (run_ && run_->sync) wl_callback_destroy(run_->sync);
        run_.reset();
        reader_.reset();
        current_.reset();
        control_.reset();
        connection_.reset();
    }

    // --- the loop thread ---

    // Reads the owner once the compositor has told this connection of every
    // change made before the inspection was asked for.
    void begin(Job job) {
        run_ = std::make_unique<Run>();
        run_->job = std::move(job);
        run_->sync = wl_display_sync(connection_->display());
        static const wl_callback_listener listener = {
            .done = [](void* data, wl_callback*, std::uint32_t) { static_cast<Worker*>(data)->onSynced(); }};
        wl_callback_add_listener(run_->sync, &listener, this);
        connection_->flush();
    }

    void onSynced() {
        // Set to null as it is destroyed, so that finish() and disconnect() don't destroy it
        // again.
        wl_callback_destroy(std::exchange(run_->sync, nullptr));
        run_->offer = current_;
        run_->selection = selection_;
        run_->names = current_ ? current_->mimeTypes() : QStringList();
        run_->names.removeIf([](const QString& name) { return PasteboardSourceMarker::isMarker(name); });
        run_->deadline = PlatformClock::now() + PasteboardReadRule::ownerTimeout;
        next();
    }

    // Compares with the run of the moment, so a poke that arrives late, after the next inspection
    // began, doesn't cut that one unless it is outdated too.
    bool superseded() {
        std::lock_guard lock(mutex_);
        return latest_ != run_->job.generation;
    }

    void endSuperseded() {
        if (run_ && run_->read && superseded()) reader_->endNow(run_->read, PipeRead::End::timedOut);
    }

    // Takes one step: starts the next format's read, or finishes. An inspection outdated before
    // its first read ends here with no target. An empty clipboard has no names, so the offer is
    // not dereferenced when null. Past the deadline the remaining names are still reported: with
    // five names and time up after two, three come as unavailable.
    void next() {
        Run& r = *run_;
        if (r.next >= r.names.size() || r.selection != selection_ || superseded()) return finish();
        const QString name = r.names.at(r.next++);
        if (PlatformClock::now() >= r.deadline) {
            r.job.request.onTarget({.name = name, .data = {}, .status = RepresentationStatus::unavailable});
            return next();
        }
        auto read = std::make_shared<PipeRead>();
        read->target = name;
        read->limit = pasteboardInspectionByteLimit;
        read->keepOverSize = true;
        read->countsAsCapture = false;
        // Each arrival of data extends the first bound but not the second, so an owner that
        // trickles bytes cannot outlast the inspection's deadline.
        read->endsAt = [deadline = r.deadline](const PipeRead& p) {
            return std::min(p.lastData + PasteboardReadRule::replyTimeout, deadline);
        };
        // Weak, because the read holds this function: a strong pointer would keep the read alive
        // through itself.
        read->onEnd = [this, name, weak = std::weak_ptr<PipeRead>(read)](PipeRead::End how) {
            const std::shared_ptr<PipeRead> p = weak.lock();
            run_->read.reset();
            // A read an owner change or a newer inspection cut is not handed over.
            if (run_->selection == selection_ && !superseded()) {
                PasteboardInspectedTarget target;
                target.name = name;
                // An oversized read still hands over the bytes it kept; a timed-out one gives
                // none, only its name and status.
                if (p && how != PipeRead::End::timedOut) target.data = std::move(p->data);
                target.status = how == PipeRead::End::complete   ? RepresentationStatus::complete
                                : how == PipeRead::End::overSize ? RepresentationStatus::overSize
                                                                 : RepresentationStatus::unavailable;
                run_->job.request.onTarget(target);
            }
            // Not from inside the read's own end.
            connection_->post([this] {
                if (run_) next();
            });
        };
        r.read = read;
        if (!reader_->start(*r.offer, read)) r.read.reset();
    }

    // Reports the end, then lets the worker go on, in that order, so that the next inspection's
    // callbacks come after this one's onFinished. The item count is 0 when only source markers
    // were offered, or when the loop ended before the sync.
    void finish() {
        std::unique_ptr<Run> done = std::move(run_);
        if (done->sync) wl_callback_destroy(done->sync);
        done->job.request.onFinished(
            {.changeCount = done->job.changeCount, .itemCount = done->names.isEmpty() ? 0 : 1});
        {
            std::lock_guard lock(mutex_);
            runDone_ = true;
        }
        wake_.notify_all();
    }

    const QString socket_;
    // Guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::uint64_t latest_ = 0;
    bool stopping_ = false;
    bool runDone_ = false;
    bool lost_ = false;  // the connection's loop ended
    // Made on the worker thread, used on the connection's loop thread while it runs.
    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<DataControl> control_;
    std::unique_ptr<PipeReader> reader_;
    std::shared_ptr<DataControlOffer> current_;
    std::uint64_t selection_ = 0;
    std::unique_ptr<Run> run_;

    std::thread thread_;  // last: started once the members above exist
};

WaylandClipboardInspector::WaylandClipboardInspector(QString socket)
    : worker_(std::make_unique<Worker>(std::move(socket))) {}

// Defined here, where Worker is a complete type, as deleting it requires.
WaylandClipboardInspector::~WaylandClipboardInspector() = default;

// Returns without waiting for the clipboard; the request's callbacks run later, on the worker or
// loop thread, and must be ready for that.
void WaylandClipboardInspector::inspect(std::int64_t changeCount, PasteboardInspectionRequest request) {
    worker_->enqueue(changeCount, std::move(request));
}

}  // namespace kavra
