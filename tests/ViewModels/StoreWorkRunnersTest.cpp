// The runners: every awaiting task resumes exactly once, a cancelled search
// never delivers a value, and work whose cancel came first never runs.
#include "ViewModels/StoreWorkRunners.h"

#include "ViewModels/ResultsTestSupport.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavra::test {
namespace {

// A namespace-scope initializer, so the request is made during start-up and not inside a test. The
// constant exists only to give the call a place.
const bool storeWorkRunnersGui = requestGuiApplication();

// Cancels each search after a random short delay, so the cancel may land before, during or after
// the work. Whichever side wins, the handler must run once, and a value may arrive only if the
// work ended first.
TEST(StoreWorkRunnersTest, CancelAndCompletionRacesResumeExactlyOnce) {
    constexpr int runs = 10000;
    StoreWorkRunners runners(4);
    QObject context;
    // One counter shared by the pool threads and this thread, so the end of a job and the return
    // of its cancel get distinct, ordered numbers.
    std::atomic<int> sequence{0};
    // The work writes workEnded on a pool thread, hence the atomic. cancelReturned is touched by
    // the test thread alone and can be a plain int.
    struct Run {
        std::atomic<int> resumptions{0};
        std::atomic<bool> gotValue{false};
        std::atomic<int> workEnded{0};
        int cancelReturned = 0;
    };
    // Sized once and never grown: the atomics make Run immovable, and the lambdas keep using
    // record[i] after their iteration has ended.
    std::vector<Run> record(runs);
    // The fixed seed repeats the same delays on each run, though thread scheduling still varies.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> spin(0, 2000);
    for (int i = 0; i < runs; ++i) {
        const StoreTaskHandle task = StoreTaskHandle::make();
        // Both lambdas copy i, because they may run after the loop has moved on. Returning i lets
        // the handler check that it got its own task's value.
        runners.runCancellableSearchStoreWork<int>(
            &context, "test", task,
            [&, i](const std::shared_ptr<SearchExecutionContext>&) {
                record[i].workEnded = ++sequence;
                return i;
            },
            [&, i](std::optional<int> value) {
                ++record[i].resumptions;
                if (value) {
                    EXPECT_EQ(*value, i);
                    record[i].gotValue = true;
                }
            });
        // The volatile sink keeps the compiler from removing the delay loop, which takes 0 to 2000
        // steps.
        volatile int sink = 0;
        for (int n = spin(random); n > 0; --n) sink = sink + 1;
        task.cancel();
        record[i].cancelReturned = ++sequence;
        // Never resumed inside cancel(): always posted.
        EXPECT_EQ(record[i].resumptions.load(), 0);
    }
    // Waiting ends the work but does not deliver it. The handlers are posted to this thread, so
    // the event loop must be pumped afterwards.
    runners.waitForDone();
    ASSERT_TRUE(pumpUntil([&] {
        for (const Run& run : record)
            if (run.resumptions == 0) return false;
        return true;
    }));
    // The pump stops as soon as each count is nonzero. This extra pass lets a second resumption
    // that is still posted arrive and break the check for exactly one.
    QCoreApplication::processEvents();
    int values = 0;
    for (const Run& run : record) {
        ASSERT_EQ(run.resumptions.load(), 1);
        if (run.gotValue) {
            ++values;
            // A value is only handed over by work that ended before the cancel returned.
            ASSERT_GT(run.workEnded.load(), 0);
            // For example, work that ended as number 5 with its cancel returning as number 6 may
            // hand over its value. With the numbers the other way round, the cancel came first and
            // a value would fail here.
            ASSERT_LT(run.workEnded.load(), run.cancelReturned);
        }
    }
    // Recorded and not asserted, since how many searches beat their cancel depends on scheduling.
    RecordProperty("values", values);
}

TEST(StoreWorkRunnersTest, WorkCancelledBeforeItStartsNeverRuns) {
    StoreWorkRunners runners(1);
    QObject context;
    // Occupy the only thread so the search waits in the queue.
    std::atomic<bool> unblock{false};
    // This job spins until unblock is set, so on a pool of one thread nothing queued after it can
    // start.
    runners.runStoreWork<int>(
        &context, "test",
        [&] {
            while (!unblock) QThread::yieldCurrentThread();
            return 0;
        },
        [](int) {});
    // Atomic because the work would raise it on the pool thread. The resumption counters are
    // raised by handlers while this thread pumps events, so plain ints are enough.
    std::atomic<int> ran{0};
    int resumptions = 0;
    std::optional<int> delivered;
    const StoreTaskHandle queued = StoreTaskHandle::make();
    runners.runCancellableSearchStoreWork<int>(
        &context, "test", queued, [&](const std::shared_ptr<SearchExecutionContext>&) { return ++ran; },
        [&](std::optional<int> value) {
            ++resumptions;
            delivered = value;
        });
    queued.cancel();
    // A task cancelled before it asks for work resumes with no value too.
    const StoreTaskHandle early = StoreTaskHandle::make();
    early.cancel();
    int earlyResumptions = 0;
    runners.runCancellableSearchStoreWork<int>(
        &context, "test", early, [&](const std::shared_ptr<SearchExecutionContext>&) { return ++ran; },
        [&](std::optional<int> value) {
            ++earlyResumptions;
            EXPECT_FALSE(value);
        });
    // The only pool thread is still spinning here, so both resumptions have to arrive without any
    // help from it.
    ASSERT_TRUE(pumpUntil([&] { return resumptions == 1 && earlyResumptions == 1; }));
    EXPECT_FALSE(delivered);
    // Must come before waitForDone, which would otherwise wait forever on the spinning job.
    unblock = true;
    runners.waitForDone();
    QCoreApplication::processEvents();
    // Checked only after the pool has drained, when a cancelled job left in the queue would have
    // had its chance to run.
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(resumptions, 1);
    EXPECT_EQ(earlyResumptions, 1);
}

TEST(StoreWorkRunnersTest, CancellingWhileTheStoreWorksResumesAtOnceAndTheStoreSeesIt) {
    StoreWorkRunners runners(2);
    QObject context;
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    int resumptions = 0;
    std::optional<int> delivered;
    const StoreTaskHandle task = StoreTaskHandle::make();
    // The work leaves its loop only once its execution context reports the cancel, so this test
    // would hang if the cancel did not reach it.
    runners.runCancellableSearchStoreWork<int>(
        &context, "test", task,
        [&](const std::shared_ptr<SearchExecutionContext>& execution) {
            started = true;
            while (!execution->isCancelled()) QThread::yieldCurrentThread();
            sawCancel = true;
            return 42;
        },
        [&](std::optional<int> value) {
            ++resumptions;
            delivered = value;
        });
    while (!started) QThread::yieldCurrentThread();
    // The wait on started guarantees that the cancel hits running work and not a queued job.
    task.cancel();
    // Resumed before the work returns (the work may still be finishing).
    ASSERT_TRUE(pumpUntil([&] { return resumptions == 1; }));
    runners.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(resumptions, 1);
    // The work still returns 42, but the task has already resumed without a value, so the result
    // must not show up.
    EXPECT_FALSE(delivered);
}

TEST(StoreWorkRunnersTest, PlainWorkIgnoresCancellationAndEachCallResumesItsOwnTask) {
    StoreWorkRunners runners(2);
    QObject context;
    std::vector<int> values;
    // Plain work takes no task handle, so there is nothing to cancel it with. Each job copies i
    // and returns ten times it, which ties every value to its own call.
    for (int i = 0; i < 8; ++i)
        runners.runStoreWork<int>(
            &context, "test", [i] { return i * 10; }, [&](int value) { values.push_back(value); });
    std::vector<int> searchValues;
    // A resumption without a value would be stored as -1 and sort ahead of 0, so it shows up in
    // the comparison below.
    for (int i = 0; i < 8; ++i)
        runners.runCancellableSearchStoreWork<int>(
            &context, "test", StoreTaskHandle::make(),
            [i](const std::shared_ptr<SearchExecutionContext>&) { return i; },
            [&](std::optional<int> value) { searchValues.push_back(value.value_or(-1)); });
    ASSERT_TRUE(pumpUntil([&] { return values.size() == 8 && searchValues.size() == 8; }));
    // Two pool threads may finish the jobs in any order, so the values are sorted before they are
    // compared.
    std::sort(values.begin(), values.end());
    std::sort(searchValues.begin(), searchValues.end());
    EXPECT_EQ(values, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(searchValues, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(StoreWorkRunnersTest, AResultForAContextThatIsGoneIsDropped) {
    StoreWorkRunners runners(1);
    int resumptions = 0;
    {
        QObject context;
        runners.runStoreWork<int>(
            &context, "test", [] { return 1; }, [&](int) { ++resumptions; });
        // Waits without processing events: the work is over, but its handler has not run when the
        // context is destroyed at the closing brace.
        runners.waitForDone();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(resumptions, 0);
}

// Covers three ways a job can fail: with its own failure handler, with none, and as a cancellable
// search. One pool thread runs them all, so an exception that escaped would also stop the last
// job.
TEST(StoreWorkRunnersTest, AThrowingJobFailsByNameAndTheRunnersGoOn) {
    StoreWorkRunners runners(1);
    QObject context;
    std::vector<QString> reported;  // the runners' own handler, for callers without one
    runners.setFailureHandler([&](const StoreWorkFailure& failure) { reported.push_back(failure.message()); });
    std::optional<StoreWorkFailure> plainFailure;
    int plainResumptions = 0;
    runners.runStoreWork<int>(
        &context, "plain job", []() -> int { throw std::runtime_error("disk gone"); }, [&](int) { ++plainResumptions; },
        [&](const StoreWorkFailure& failure) { plainFailure = failure; });
    // Throws an int, which carries no text, so the description falls back to "unknown error". With
    // no failure handler of its own, the failure goes to the one set on the runners.
    runners.runStoreWork<int>(
        &context, "unhandled job", []() -> int { throw 7; }, [&](int) { ++plainResumptions; });
    std::optional<StoreWorkFailure> searchFailure;
    int searchResumptions = 0;
    const StoreTaskHandle task = StoreTaskHandle::make();
    runners.runCancellableSearchStoreWork<int>(
        &context, "search job", task,
        [](const std::shared_ptr<SearchExecutionContext>&) -> int { throw std::logic_error("bad plan"); },
        [&](std::optional<int>) { ++searchResumptions; },
        [&](const StoreWorkFailure& failure) { searchFailure = failure; });
    // The pool thread that ran them still takes work.
    std::optional<int> after;
    runners.runStoreWork<int>(
        &context, "after", [] { return 5; }, [&](int value) { after = value; });
    // Waits for all four outcomes: two failures sent to their own handlers, one to the shared
    // handler, and the value of the last job.
    ASSERT_TRUE(pumpUntil([&] { return plainFailure && searchFailure && reported.size() == 1 && after; }));
    // The message is the job name, " failed: " and the exception's text. The search failure below
    // is checked through those two parts separately.
    EXPECT_EQ(plainFailure->message(), QStringLiteral("plain job failed: disk gone"));
    EXPECT_EQ(searchFailure->jobName, QStringLiteral("search job"));
    EXPECT_EQ(searchFailure->description, QStringLiteral("bad plan"));
    EXPECT_EQ(reported, (std::vector<QString>{QStringLiteral("unhandled job failed: unknown error")}));
    EXPECT_EQ(*after, 5);
    // A failure is the task's one outcome: a later cancel resumes nothing.
    task.cancel();
    runners.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(plainResumptions, 0);
    EXPECT_EQ(searchResumptions, 0);
}

// What a handler holds may belong to the GUI thread (a QPointer, an object
// made there): it is released there, whether the handler ran, was passed
// over for the other outcome, or its context was gone.
TEST(StoreWorkRunnersTest, EveryHandlerIsDestroyedOnTheGuiThread) {
    StoreWorkRunners runners(2);
    QObject context;
    // Notes the thread the last copy of a handler's capture ends on.
    struct Probe {
        std::atomic<Qt::HANDLE>* endedOn;
        ~Probe() { *endedOn = QThread::currentThreadId(); }
    };
    // Each slot has its own allocation, so the pointer held by a Probe stays valid when the vector
    // grows.
    std::vector<std::unique_ptr<std::atomic<Qt::HANDLE>>> endedOn;
    std::vector<std::string> names;
    // Copies of a handler share one Probe through the shared_ptr, so the slot is written once,
    // when the last copy goes. The name is kept at the same index for the failure message.
    const auto probe = [&](const char* name) {
        endedOn.push_back(std::make_unique<std::atomic<Qt::HANDLE>>(nullptr));
        names.emplace_back(name);
        return std::shared_ptr<Probe>(new Probe{endedOn.back().get()});
    };
    // Raised by the one handler expected to run for each of the first five jobs. The job whose
    // context is gone adds nothing.
    int outcomes = 0;
    const auto fail = []() -> int { throw std::runtime_error("disk gone"); };
    const auto failSearch = [](const std::shared_ptr<SearchExecutionContext>&) -> int {
        throw std::runtime_error("bad plan");
    };
    const auto answer = [](const std::shared_ptr<SearchExecutionContext>&) { return 1; };

    // The probe sits in the failure handler, which must not run here but still has to be released
    // on this thread. The cases below place probes the same way.
    runners.runStoreWork<int>(
        &context, "done, its failure handler passed over", [] { return 1; }, [&](int) { ++outcomes; },
        [&, held = probe("plain work done: failed")](const StoreWorkFailure&) { ++outcomes; });
    runners.runStoreWork<int>(
        &context, "failed, its resumption passed over", fail, [&, held = probe("plain work failed: resume")](int) {},
        [&](const StoreWorkFailure&) { ++outcomes; });
    runners.runCancellableSearchStoreWork<int>(
        &context, "search done", StoreTaskHandle::make(), answer,
        [&, held = probe("search done: resume")](std::optional<int>) { ++outcomes; },
        [&, held = probe("search done: failed")](const StoreWorkFailure&) { ++outcomes; });
    runners.runCancellableSearchStoreWork<int>(
        &context, "search failed", StoreTaskHandle::make(), failSearch,
        [&, held = probe("search failed: resume")](std::optional<int>) {},
        [&](const StoreWorkFailure&) { ++outcomes; });
    const StoreTaskHandle cancelled = StoreTaskHandle::make();
    cancelled.cancel();
    runners.runCancellableSearchStoreWork<int>(
        &context, "search cancelled first", cancelled, answer, [&](std::optional<int>) { ++outcomes; },
        [&, held = probe("search cancelled first: failed")](const StoreWorkFailure&) {});
    {
        QObject gone;
        runners.runStoreWork<int>(
            &gone, "context gone", [] { return 1; }, [held = probe("context gone: resume")](int) {});
        // Inside the scope, so the work has ended before its context is destroyed and only the
        // pending handler is left to release.
        runners.waitForDone();
    }
    ASSERT_TRUE(pumpUntil([&] { return outcomes == 5; }));
    runners.waitForDone();
    QCoreApplication::processEvents();
    // A slot starts as null, so a handler that was never destroyed fails this check as well as one
    // destroyed on a pool thread.
    for (std::size_t i = 0; i < endedOn.size(); ++i)
        EXPECT_EQ(endedOn[i]->load(), QThread::currentThreadId()) << names[i];
}

}  // namespace
}  // namespace kavra::test
