#include "Services/Storage/ClipStoreMaintenance.h"

#include "Services/Storage/SQLiteStatement.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace kavra {
namespace {

bool journalModeIsWal(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode;", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        wal = mode && std::strcmp(mode, "wal") == 0;
    }
    sqlite3_finalize(statement);
    return wal;
}

}  // namespace

ClipStoreMaintenance::ClipStoreMaintenance(const QByteArray& databasePath,
                                           const std::atomic<std::int64_t>& lastActivity,
                                           std::function<void()> postMergeStep, std::function<void()> postCleanupStep,
                                           std::function<void()> postLogCut)
    : lastActivity_(lastActivity),
      postMergeStep_(std::move(postMergeStep)),
      postCleanupStep_(std::move(postCleanupStep)),
      postLogCut_(std::move(postLogCut)) {
    // The file exists and is in WAL mode already; this connection never
    // creates, reads or writes rows.
    sqlite3* handle = nullptr;
    const int result =
        sqlite3_open_v2(databasePath.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A connection checkpoints only once it has seen the file in WAL mode;
    // reading the journal mode makes it look.
    // Set here too, as on every connection to the history (see the store's).
    if (result == SQLITE_OK && sqlite3_exec(handle, secureDeleteSQL, nullptr, nullptr, nullptr) == SQLITE_OK &&
        journalModeIsWal(handle)) {
        checkpointDb_ = handle;
        backgroundCheckpoints_ = true;
    } else {
        qCWarning(lcClipStore, "Background checkpoints unavailable: %s",
                  handle ? sqlite3_errmsg(handle) : "out of memory");
        sqlite3_close(handle);
    }
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), "kavra.db.maint");
}

ClipStoreMaintenance::~ClipStoreMaintenance() { stop(); }

void ClipStoreMaintenance::stop(bool interruptCheckpoint) {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // A checkpoint clears an interrupt that came before it started: asked
    // again until none runs. The connection stays open until the join.
    if (interruptCheckpoint && checkpointDb_)
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (!checkpointRunning_) break;
            }
            sqlite3_interrupt(checkpointDb_);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    if (thread_.joinable()) thread_.join();
    sqlite3_close(checkpointDb_);  // the thread that used it is gone
    checkpointDb_ = nullptr;
}

int ClipStoreMaintenance::walCommitted(sqlite3* db, const char* schema, int frames) {
    enum class Here { no, ifFree, wait } here = Here::no;
    // The thread is woken only for what it is not yet waiting for: a wake-up
    // at every commit cost a recorded copy a few percent of its time.
    bool news = false;
    {
        std::lock_guard lock(mutex_);
        if (!merging_ && !mergeWanted_) {
            mergeWanted_ = true;
            news = true;  // an idle wait that is already running reads the latest activity when it ends
        }
        ++commits_;
        failedCuts_ = 0;  // new frames: tried again at the next idle moment
        if (!truncateWanted_) {
            truncateWanted_ = true;
            news = true;
        }
        const bool checkpointWasWanted = checkpointWanted_;
        if (frames < backfilledFrames_) backfilledFrames_ = 0;  // the log started over
        const int behind = frames - backfilledFrames_;
        // This commit alone took the log past the bound: the background
        // copies it, and the next commit waits if it has not caught up.
        const bool crossedNow = frames >= walFrameLimit && framesAtLastCommit_ < walFrameLimit;
        framesAtLastCommit_ = frames;
        if (crossedNow && backgroundCheckpoints_ && !stopping_) {
            checkpointWanted_ = true;  // after a pass that is running, which stops short of these frames
        } else if (frames >= walFrameLimit || (behind >= checkpointFrames && (!backgroundCheckpoints_ || stopping_))) {
            here = Here::wait;
        } else if (frames >= restartFrames && behind <= catchUpFrames) {
            here = Here::ifFree;
        } else if (behind >= checkpointFrames && !checkpointRunning_) {
            checkpointWanted_ = true;
        }
        news = news || (checkpointWanted_ && !checkpointWasWanted);
    }
    if (news) wake_.notify_one();
    if (here == Here::no) return SQLITE_OK;
    // Copying the last frames here, between two transactions of the only
    // writer, lets its next write start the log over; under a steady stream
    // of writes the background alone would always be a commit behind.
    std::unique_lock guard(checkpointLock_, std::defer_lock);
    if (here == Here::wait) {
        guard.lock();  // the bound on the log: wait for a background pass
    } else if (!guard.try_lock()) {
        return SQLITE_OK;
    }
    const int copied = checkpoint(db, schema);
    std::lock_guard lock(mutex_);
    backfilledFrames_ = std::max(backfilledFrames_, copied);
    return SQLITE_OK;
}

void ClipStoreMaintenance::startSweep(std::function<void()> postSweepStep) {
    {
        std::lock_guard lock(mutex_);
        postSweepStep_ = std::move(postSweepStep);
        sweepWanted_ = true;
    }
    wake_.notify_one();
}

void ClipStoreMaintenance::sweepStepDone(bool more, bool deferred) {
    {
        std::lock_guard lock(mutex_);
        sweeping_ = false;
        sweepWanted_ = more;
        if (deferred) sweepDeferredUntil_ = Clock::now() + sweepIdleDelay;
    }
    wake_.notify_one();
}

void ClipStoreMaintenance::wantCleanupSteps() {
    {
        std::lock_guard lock(mutex_);
        if (cleaning_ || cleanupWanted_) return;
        cleanupWanted_ = true;
        lastCleanupStep_ = Clock::now();
    }
    wake_.notify_one();
}

void ClipStoreMaintenance::cleanupStepDone(bool more) {
    {
        std::lock_guard lock(mutex_);
        cleaning_ = false;
        cleanupWanted_ = more;
        lastCleanupStep_ = Clock::now();
    }
    wake_.notify_one();
}

void ClipStoreMaintenance::mergeStepDone(bool more) {
    {
        std::lock_guard lock(mutex_);
        merging_ = false;
        mergeWanted_ = mergeWanted_ || more;
    }
    wake_.notify_one();
}

void ClipStoreMaintenance::wantMergeSteps() {
    {
        std::lock_guard lock(mutex_);
        if (merging_ || mergeWanted_) return;
        mergeWanted_ = true;
    }
    wake_.notify_one();
}

int ClipStoreMaintenance::checkpoint(sqlite3* db, const char* schema) {
    int logFrames = 0;
    int copiedFrames = 0;
    const int result = sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
    // Busy only while another process holds the log; the next commit tries again.
    if (result != SQLITE_OK && result != SQLITE_BUSY && result != SQLITE_INTERRUPT)
        qCWarning(lcClipStore, "WAL checkpoint failed [status=%d]: %s", result, sqlite3_errmsg(db));
    return result == SQLITE_OK ? copiedFrames : 0;
}

bool ClipStoreMaintenance::copyWholeLog() {
    // Without the write lock: a copy recorded meanwhile never waits for it.
    int logFrames = 0;
    int copiedFrames = 0;
    const int result =
        sqlite3_wal_checkpoint_v2(checkpointDb_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
    if (result != SQLITE_OK && result != SQLITE_BUSY && result != SQLITE_INTERRUPT)
        qCWarning(lcClipStore, "WAL checkpoint failed [status=%d]: %s", result, sqlite3_errmsg(checkpointDb_));
    return result == SQLITE_OK && copiedFrames == logFrames;
}

void ClipStoreMaintenance::cutLog(sqlite3* db, int lockWaitMilliseconds) {
    bool cut = false;
    bool current = false;
    std::uint64_t commits = 0;
    {
        std::lock_guard lock(mutex_);
        commits = commitsAtCopy_;
        current = db && !stopping_ && commits_ == commits;
    }
    // Nothing is left to copy, so the cut holds the write lock only for the
    // log's truncation. A checkpoint running meanwhile was asked for by a
    // commit, which asks for a cut as well.
    std::unique_lock guard(checkpointLock_, std::defer_lock);
    if (current && guard.try_lock()) {
        // A reader still in the log is not waited for: the queue would stall.
        sqlite3_busy_timeout(db, 0);
        int logFrames = 0;
        int copiedFrames = 0;
        const int result = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames);
        sqlite3_busy_timeout(db, lockWaitMilliseconds);
        // Busy while a reader still sees older frames: tried again later.
        if (result != SQLITE_OK && result != SQLITE_BUSY)
            qCWarning(lcClipStore, "WAL truncation failed [status=%d]: %s", result, sqlite3_errmsg(db));
        cut = result == SQLITE_OK;
    }
    {
        std::lock_guard lock(mutex_);
        cutting_ = false;
        logCutTried(cut, commits);
    }
    wake_.notify_one();
}

void ClipStoreMaintenance::logCutTried(bool cut, std::uint64_t commitsAtTry) {
    logCutTries_.fetch_add(1);
    lastTruncate_ = Clock::now();
    // A commit meanwhile asked for a try of its own, due after its idle delay.
    if (commits_ != commitsAtTry) return;
    if (cut) {
        failedCuts_ = 0;
        backfilledFrames_ = 0;
        framesAtLastCommit_ = 0;
        return;
    }
    truncateWanted_ = true;
    ++failedCuts_;
}

void ClipStoreMaintenance::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (checkpointWanted_) {
            checkpointWanted_ = false;
            checkpointRunning_ = true;
            lock.unlock();
            int copied = 0;
            {
                std::lock_guard guard(checkpointLock_);
                copied = checkpoint(checkpointDb_, "main");
            }
            lock.lock();
            checkpointRunning_ = false;
            backfilledFrames_ = std::max(backfilledFrames_, copied);
            continue;
        }
        const Clock::time_point lastActivity(Clock::duration(lastActivity_.load(std::memory_order_relaxed)));
        std::optional<Clock::time_point> wakeAt;
        if (sweepWanted_ && !sweeping_) {
            const Clock::time_point due = std::max(lastActivity + sweepIdleDelay, sweepDeferredUntil_);
            if (Clock::now() >= due) {
                sweepWanted_ = false;
                sweeping_ = true;
                postSweepStep_();  // under the lock: stop() cannot slip in between
                continue;
            }
            wakeAt = due;
        }
        if (cleanupWanted_ && !cleaning_) {
            // Idle, or postponed long enough: a step between two calls.
            const Clock::time_point due =
                std::min(lastActivity + sweepIdleDelay, lastCleanupStep_ + cleanupStepInterval);
            if (Clock::now() >= due) {
                cleanupWanted_ = false;
                cleaning_ = true;
                postCleanupStep_();  // under the lock: stop() cannot slip in between
                continue;
            }
            wakeAt = wakeAt ? std::min(*wakeAt, due) : due;
        }
        if (mergeWanted_ && !merging_) {
            const Clock::time_point due = lastActivity + idleDelay;
            if (Clock::now() >= due) {
                mergeWanted_ = false;
                merging_ = true;
                postMergeStep_();  // under the lock: stop() cannot slip in between
                continue;
            }
            wakeAt = wakeAt ? std::min(*wakeAt, due) : due;
        }
        // After the merges, whose commits it would otherwise leave in the log.
        if (truncateWanted_ && backgroundCheckpoints_ && !mergeWanted_ && !merging_ && !cleanupWanted_ && !cleaning_ &&
            !cutting_) {
            // Twice as long after each try a reader kept from the cut.
            const auto retryDelay =
                std::min<Clock::duration>(idleDelay * (std::int64_t(1) << std::min(failedCuts_, 5)), maxCutRetryDelay);
            const Clock::time_point due = std::max(lastActivity + idleDelay, lastTruncate_ + retryDelay);
            if (Clock::now() >= due) {
                truncateWanted_ = false;
                checkpointRunning_ = true;  // a quit interrupts it
                const std::uint64_t commits = commits_;
                lock.unlock();
                bool copied = false;
                {
                    std::lock_guard guard(checkpointLock_);
                    copied = copyWholeLog();
                }
                lock.lock();
                checkpointRunning_ = false;
                if (copied && !stopping_) {
                    commitsAtCopy_ = commits;
                    cutting_ = true;
                    postLogCut_();  // under the lock: stop() cannot slip in between
                } else {
                    logCutTried(false, commits);
                }
                continue;
            }
            wakeAt = wakeAt ? std::min(*wakeAt, due) : due;
        }
        if (wakeAt)
            wake_.wait_until(lock, *wakeAt);
        else
            wake_.wait(lock);
    }
}

}  // namespace kavra
