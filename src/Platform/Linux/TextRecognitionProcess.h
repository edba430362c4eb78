#pragma once

#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Platform/TextRecognizer.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace kavra {

// The argument that makes the application's executable a recognition worker.
inline constexpr char kTextRecognitionWorkerSwitch[] = "--text-recognition-worker";

// Recognizes images in a worker process of its own, in the idle scheduling
// class: recognition takes only processor time nothing else wants, and a
// thread of that class is never ours, since the process cannot end before
// each of its threads has been given the processor once more (and an
// unprivileged thread cannot leave the class again). The worker is started
// at the first image, keeps its engine loaded between images and ends by
// itself after `idleRelease` without work; a cancellation, a worker that
// takes longer than `deadline` for one image, or the recognizer's end kills
// it at once and nothing waits for it to go. A worker that crashed on an
// image, or ran past the deadline, gives no text for it, with a warning; one
// that ended by itself meanwhile is started again.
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
        std::chrono::milliseconds deadline = std::chrono::seconds(90);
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
    enum class Transfer { done, cancelled, failed, timedOut };
    enum class Direction { send, receive };
    bool startWorker();
    // Kills the worker without waiting for it; it is reaped later.
    void endWorker();
    void reapEndedWorkers();
    // The running worker's wait status once it has ended, looked for until
    // `limit` or the cancellation; none if it still runs.
    std::optional<int> collectEndedWorker(std::chrono::milliseconds limit, const RecognitionCancellation& cancellation);
    // All `size` bytes to or from the worker, looking at the cancellation meanwhile.
    Transfer transfer(Direction direction, char* data, std::size_t size, const RecognitionCancellation& cancellation,
                      std::chrono::steady_clock::time_point deadline);
    std::optional<QString> recognizeOnce(const QByteArray& imageData, const RecognitionCancellation& cancellation,
                                         bool* workerGone);

    const Command command_;
    mutable std::mutex mutex_;  // guards worker_
    pid_t worker_ = 0;
    int channel_ = -1;  // the recognition thread only
    std::vector<pid_t> endedWorkers_;
};

// The worker's side: takes images from `channel` and answers with their
// text, one at a time, until the channel closes or `idleRelease` passes
// without an image; its exit code. Runs the recognition in the calling
// process, which it first moves to the idle scheduling class, and ends with
// the process that started it (`parent`). Called first thing in main(),
// before any thread exists.
int runTextRecognitionWorker(int channel, pid_t parent, std::chrono::milliseconds idleRelease,
                             TesseractOptions options = {});

// main()'s part: when the arguments name the worker, runs it and returns its
// exit code; none otherwise.
std::optional<int> runTextRecognitionWorkerIfAsked(int argc, char** argv);

}  // namespace kavra
