#pragma once

// Private to the store: the work that keeps the database compact without
// standing in the way of a copy being recorded.

#include <QByteArray>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace kavra {

// Every connection to the history overwrites what it deletes.
inline constexpr const char* secureDeleteSQL = "PRAGMA secure_delete=ON;";
// A log that grew past this in a burst is cut back to it when it starts
// over, instead of keeping its largest size on disk (restartFrames pages).
inline constexpr const char* logSizeLimitSQL = "PRAGMA journal_size_limit=8388608;";

// Moves write-ahead log frames into the database on a thread of its own,
// through a second connection that only ever checkpoints (PASSIVE: it waits
// for no lock; it may still hold the log's write lock for a moment when it
// finds the log header mid-update, which the store's connection waits out), and
// asks for full-text merge steps once the store has been idle for a while.
//
// The store's connection reports each commit through walCommitted() (its WAL
// hook, on the store queue). Once checkpointFrames frames wait to be copied,
// a background checkpoint is asked for. The log starts over only at a write
// that finds every frame copied, which a steady stream of writes never does
// while the copying happens elsewhere; so past restartFrames the store's own
// connection copies the last few frames itself when the background is idle,
// and past walFrameLimit it waits for the background and copies the rest
// before the committing call returns, except for the commit that took the log
// past it, whose frames the background starts copying at once: a prune of
// half a million clips returns without waiting seconds for a gigabyte to be
// copied. The log thus never holds more than walFrameLimit frames plus two
// transactions, whatever the write rate. Without the background connection
// (it failed to open) every commit that leaves checkpointFrames frames behind
// checkpoints inline, as SQLite's own auto-checkpoint would.
//
// Copied frames stay in the log until a write overwrites them: a deleted
// clip's text, or what sealing replaced, would stay readable there for good.
// Once the store has been idle for idleDelay after a commit, and the index
// merges that follow it are done, the thread copies what is left and, when
// no frame is left behind, the store queue cuts the log to nothing
// (TRUNCATE): what secure_delete overwrote in the database is then the only
// copy. The cut takes the log's write lock; taken on the queue, between two
// writes, no copy ever waits for it on the store's busy timeout. A reader
// still in the log keeps it from being cut: the tries then back off, from
// idleDelay to maxCutRetryDelay, until a commit or a cut.
class ClipStoreMaintenance {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int checkpointFrames = 1000;  // as SQLite's own auto-checkpoint
    static constexpr int restartFrames = 2048;     // 8 MiB of 4 KiB pages
    static constexpr int catchUpFrames = 256;      // what is left to copy when the writer restarts the log
    static constexpr int walFrameLimit = 16384;    // 64 MiB
    static constexpr std::chrono::milliseconds idleDelay{2000};
    static constexpr std::chrono::milliseconds maxCutRetryDelay{32000};
    // Sweep steps are short (a few milliseconds) but many on a large history:
    // run between the calls of a burst, they made each call of a search wait.
    static constexpr std::chrono::milliseconds sweepIdleDelay{250};
    // The full-text cleanup after a large prune steps at the same idle
    // moments as the sweep, and at least once per cleanupStepInterval under
    // calls that never leave one: waiting for idle time alone, a copy every
    // second or so held it off for good, the pruned texts still readable in
    // the index. A step is a few tens of milliseconds (cleanupStepTarget).
    static constexpr std::chrono::milliseconds cleanupStepInterval{1000};
    static constexpr std::chrono::milliseconds cleanupStepTarget{50};

    // databasePath is the native path of an open WAL database; lastActivity
    // is the time (steady clock, nanoseconds) of the store's latest call;
    // postMergeStep queues one merge step on the store queue. Starts the
    // thread; when the checkpoint connection cannot be opened, checkpoints
    // stay inline and only merges are scheduled.
    // postCleanupStep queues one step of the full-text cleanup; the step
    // reports through cleanupStepDone. postLogCut queues cutLog.
    ClipStoreMaintenance(const QByteArray& databasePath, const std::atomic<std::int64_t>& lastActivity,
                         std::function<void()> postMergeStep, std::function<void()> postCleanupStep,
                         std::function<void()> postLogCut);
    // postSweepStep queues one sweep step on the store queue; the step
    // reports through sweepStepDone. Steps are asked for from the first
    // sweepIdleDelay without a store call on, until one reports no more.
    void startSweep(std::function<void()> postSweepStep);
    ~ClipStoreMaintenance();
    ClipStoreMaintenance(const ClipStoreMaintenance&) = delete;
    ClipStoreMaintenance& operator=(const ClipStoreMaintenance&) = delete;

    // Stops and joins the thread and closes its connection; nothing is
    // posted to the store queue afterwards. Not on the store queue's thread
    // while a merge step may be waiting for it. Idempotent. At a quit
    // (`interruptCheckpoint`) a running checkpoint ends at its next page: the
    // log keeps the rest for the next open, and copying a large one takes seconds.
    void stop(bool interruptCheckpoint = false);

    // Store queue: the WAL hook of the store's connection after a commit
    // that left frames in the log. Returns SQLITE_OK.
    int walCommitted(sqlite3* db, const char* schema, int frames);
    // Store queue: a merge step ended; more means it found work to do.
    void mergeStepDone(bool more);
    // Store queue: work for merge steps that no commit announced (found at open).
    void wantMergeSteps();
    // Store queue: a sweep step ended; more means files are left to look at.
    // A deferred one left the folder alone (another writer was in it): the
    // next is asked for no sooner than sweepIdleDelay later.
    void sweepStepDone(bool more, bool deferred = false);
    // Store queue: a full-text cleanup is pending (after a large prune, or
    // found at open). Its first step is due within cleanupStepInterval.
    void wantCleanupSteps();
    // Store queue: a cleanup step ended; more means the cleanup goes on.
    void cleanupStepDone(bool more);
    // Store queue, between two operations of the store's connection `db`
    // (whose busy timeout is `lockWaitMilliseconds`): cuts the log to
    // nothing, unless a commit came since the thread copied all of it.
    void cutLog(sqlite3* db, int lockWaitMilliseconds);
    // Tries at cutting the log so far (tests).
    int logCutTries() const { return logCutTries_.load(); }

    static std::int64_t now() { return Clock::now().time_since_epoch().count(); }

private:
    void run();
    // One PASSIVE checkpoint; the caller holds checkpointLock_. Returns the
    // frames now in the database (0 after a failure).
    int checkpoint(sqlite3* db, const char* schema);
    // Copies the whole log into the database; the caller holds
    // checkpointLock_. False when frames are left: a reader or a writer was
    // in the way, or it was interrupted.
    bool copyWholeLog();
    // After a try at the cut begun when commits_ was commitsAtTry; mutex_ held.
    void logCutTried(bool cut, std::uint64_t commitsAtTry);

    const std::atomic<std::int64_t>& lastActivity_;
    const std::function<void()> postMergeStep_;
    const std::function<void()> postCleanupStep_;
    const std::function<void()> postLogCut_;
    sqlite3* checkpointDb_ = nullptr;     // used on the thread only, closed by stop()
    bool backgroundCheckpoints_ = false;  // set once, before the thread starts
    std::mutex checkpointLock_;           // one checkpoint at a time, of either connection
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool checkpointWanted_ = false;
    bool mergeWanted_ = false;
    bool checkpointRunning_ = false;
    int backfilledFrames_ = 0;             // of the current log, copied by the latest checkpoint
    int framesAtLastCommit_ = 0;           // the log's length after the previous commit
    bool merging_ = false;                 // a step is queued or running: its own commits are no new work
    std::function<void()> postSweepStep_;  // set under mutex_
    bool sweepWanted_ = false;
    bool sweeping_ = false;  // a sweep step is queued or running
    Clock::time_point sweepDeferredUntil_;
    bool cleanupWanted_ = false;
    bool cleaning_ = false;            // a cleanup step is queued or running
    Clock::time_point lastCleanupStep_;  // when the latest step ended, or the cleanup was asked for
    // A commit left frames since the log was last cut; at the start, for
    // what the open wrote before the hook was set and a log it could not fold in.
    bool truncateWanted_ = true;
    Clock::time_point lastTruncate_;  // the latest try, done or not
    int failedCuts_ = 0;              // tries in a row since the last commit or cut
    bool cutting_ = false;            // a cut is queued or running
    std::uint64_t commits_ = 0;
    std::uint64_t commitsAtCopy_ = 0;  // commits_ when the thread last copied the whole log
    std::atomic<int> logCutTries_{0};
    std::thread thread_;     // last: starts once the members above exist
};

}  // namespace kavra
