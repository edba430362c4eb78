#pragma once

#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Platform/PasteboardItem.h"
#include "Platform/TextRecognizer.h"

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <vector>

#include <sys/types.h>
#include <time.h>

namespace kavra {

// The argument that makes the application's executable a recognition worker.
inline constexpr char kTextRecognitionWorkerSwitch[] = "--text-recognition-worker";

// The most image bytes a worker is sent or takes: the capture's own cap on
// an image, so no captured image is ever refused.
inline constexpr qint64 kMaxRecognizedImageBytes = kMaxCapturedImageBytes;
// What a worker may map beyond what it holds when it starts (see Command).
inline constexpr qint64 kDefaultWorkerMemoryBudget = 1536LL * 1024 * 1024;
// Whether the worker's address space is capped: not in a sanitized build,
// whose shadow memory takes terabytes of it and whose report of a failed
// allocation needs more memory still (the worker would hang instead of end).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kWorkerMemoryIsCapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kWorkerMemoryIsCapped = false;
#else
inline constexpr bool kWorkerMemoryIsCapped = true;
#endif
#else
inline constexpr bool kWorkerMemoryIsCapped = true;
#endif

// Recognizes images in a worker process of its own, at a background nice
// value: recognition gives way to the user's work but still gets a share of
// a busy processor. The worker is started at the first image, keeps its
// engine loaded between images and ends by itself after `idleRelease`
// without work; a cancellation, a worker that has used more than `deadline`
// of its own processor time on one image (a busy machine only makes it take
// longer), one that used no processor time at all for `stallLimit` (stopped,
// deadlocked), or the recognizer's end kills it at once and nothing waits
// for it to go. The worker says when it has taken an image: one that ended
// or stalled before that (killed while idle, ended by its idle time) never
// started the image, which a new worker gets, once. A worker that crashed on
// an image it took (a fault, a SIGKILL we did not send, as the out-of-memory
// killer's, an exit with an error), ran past the deadline or stalled gives
// no text for it, with a warning. The worker cannot leave a core file, is
// named like the application in process lists, and its address space is
// capped at `memoryBudget` over what it holds when it starts (where
// kWorkerMemoryIsCapped).
//
// recognizeText runs one call at a time on the caller's (recognition)
// thread, which only waits on the worker: it returns within about 50 ms of
// a cancellation. Not copyable.
class TextRecognitionProcess final : public TextRecognizer {
public:
    struct Command {
        QString program;        // the worker's executable
        QStringList arguments;  // the worker switch first; the parent's process id is added
        std::chrono::milliseconds idleRelease = std::chrono::seconds(60);
        // The worker's processor time for one image.
        std::chrono::milliseconds deadline = std::chrono::seconds(90);
        // How long a worker with an image may use no processor time at all
        // before it is replaced: far longer than load keeps one that
        // progresses from the processor.
        std::chrono::milliseconds stallLimit = std::chrono::minutes(3);
        // What the worker may map beyond its start: the engine with every
        // language and the largest image the capture accepts, decoded.
        qint64 memoryBudget = kDefaultWorkerMemoryBudget;
        // The worker's name in process lists; empty: the program's.
        QString name{};
    };
    // The application's own executable as the worker.
    static Command ownExecutable();

    explicit TextRecognitionProcess(Command command);
    ~TextRecognitionProcess() override;

    std::optional<QString> recognizeText(const QByteArray& imageData,
                                         const RecognitionCancellation& cancellation) override;

    // The running worker's process id; 0 while none runs. Any thread.
    pid_t workerId() const;

private:
    enum class Transfer { done, cancelled, failed, timedOut, stalled };
    enum class Direction { send, receive };
    // How an image's worker is watched: its processor time at which it gives
    // up, its processor time at the last look, and how long it has been
    // watched since that time last grew.
    struct Watch {
        std::optional<std::chrono::nanoseconds> processorTimeEnd;
        std::optional<std::chrono::nanoseconds> processorTime;
        std::chrono::steady_clock::time_point looked;
        std::chrono::steady_clock::duration withoutProgress{};
    };
    // Each worker's end as its reaper saw it. A worker is reaped by a thread
    // of its own as soon as it ends, whether we let it go or not, and never
    // before the reaper holds `mutex`, so that a pid we signal under it is
    // still the worker's.
    struct Reaping {
        std::mutex mutex;
        std::condition_variable ended;
        std::map<pid_t, std::optional<int>> statuses;  // ended workers not let go; none: status unknown
        std::set<pid_t> letGo;                          // killed, still running
    };
    bool startWorker();
    // Kills the worker without waiting for it; its reaper collects it.
    void endWorker();
    // The running worker's wait status once it has ended, looked for until
    // `limit` or the cancellation; none if it still runs.
    std::optional<int> collectEndedWorker(std::chrono::milliseconds limit, const RecognitionCancellation& cancellation);
    // All `size` bytes to or from the worker, looking at the cancellation
    // and the worker's progress meanwhile.
    Transfer transfer(Direction direction, char* data, std::size_t size, const RecognitionCancellation& cancellation,
                      Watch& watch);
    // The running worker's processor time so far; none when it cannot be read.
    std::optional<std::chrono::nanoseconds> workerProcessorTime() const;
    // The image's text from the running worker; `tryAgain` says that the
    // image is a new worker's: this one never took it, or ended otherwise
    // than by a crash.
    std::optional<QString> recognizeOnce(const QByteArray& imageData, const RecognitionCancellation& cancellation,
                                         bool* tryAgain);

    const Command command_;
    mutable std::mutex mutex_;  // guards worker_
    pid_t worker_ = 0;
    int channel_ = -1;  // the recognition thread only
    std::optional<clockid_t> workerClock_;  // the recognition thread only
    std::shared_ptr<Reaping> reaping_ = std::make_shared<Reaping>();
};

// The worker's side: takes images from `channel`, says it has taken each
// and answers with its text, one at a time, until the channel closes or
// `idleRelease` passes without an image; its exit code
// (kRefusedImageExitCode for an image longer than
// kMaxRecognizedImageBytes). Runs the recognition in the calling
// process and ends with the process that started it (`parent`).
int runTextRecognitionWorker(int channel, pid_t parent, std::chrono::milliseconds idleRelease,
                             TesseractOptions options = {});
inline constexpr int kRefusedImageExitCode = 3;

// main()'s part: when the arguments name the worker, makes the process one
// (background priority, no core file, its name, its memory cap), before any
// thread exists and before any image is read, runs it and returns its exit
// code; none otherwise.
std::optional<int> runTextRecognitionWorkerIfAsked(int argc, char** argv);

}  // namespace kavra
