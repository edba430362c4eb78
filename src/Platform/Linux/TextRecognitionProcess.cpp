// Text recognition in a worker process: the application's side and the
// worker's. One image at a time over a socket: the image's length (8 bytes,
// little-endian) and bytes; once the worker has read them, its receipt (1
// byte, kImageTaken); then the answer's kind (1 byte: 0 none, 1 text),
// length and UTF-8 text.
#include "Platform/Linux/TextRecognitionProcess.h"

#include "Platform/Linux/ProcStat.h"
#include "Platform/ProcessPriority.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace kavra {

namespace {

// How often a transfer looks at the cancellation while the worker works.
constexpr int kCancellationCheckMs = 50;
// How long a worker whose channel failed is given to become a zombie, so
// that a crash is told from an idle end.
constexpr std::chrono::milliseconds kEndedWorkerWait{500};
// A worker's answer is never longer than this (the text of one image).
constexpr std::uint64_t kMaxAnswerBytes = 64ULL * 1024 * 1024;
// The worker's receipt of a whole image, before it recognizes it.
constexpr char kImageTaken = 2;
// The most one look at a worker counts towards its time without progress:
// looks come every kCancellationCheckMs, and a longer gap means that this
// process was stopped (Ctrl+Z stops the worker with it) or the machine slept.
constexpr std::chrono::seconds kLongestLook{1};

bool readAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::array<char, 8> encodedLength(std::uint64_t length) {
    std::array<char, 8> bytes{};
    qToLittleEndian(length, bytes.data());
    return bytes;
}

// A signal the worker's own fault raises, or the out-of-memory killer's:
// the application only ever kills a worker it has already let go of.
bool isCrash(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGABRT ||
           signal == SIGKILL;
}

std::chrono::nanoseconds durationOf(const timespec& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

long long wholeSeconds(std::chrono::milliseconds time) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(time).count());
}

// Caps the process's address space at what it maps now (its libraries, the
// application object) and `budget` more.
void capAddressSpace(qint64 budget) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!kWorkerMemoryIsCapped || budget <= 0 || !status.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmSize:")) continue;
        const qint64 mapped = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        if (mapped <= 0) return;
        const rlimit cap{.rlim_cur = static_cast<rlim_t>(mapped + budget), .rlim_max = static_cast<rlim_t>(mapped + budget)};
        ::setrlimit(RLIMIT_AS, &cap);
        return;
    }
}

}  // namespace

TextRecognitionProcess::Command TextRecognitionProcess::ownExecutable() {
    // The running image itself, even when its file was replaced meanwhile.
    // Started through the kernel's link, but named like the application.
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty()) name = QStringLiteral("kavra");
    return {.program = QStringLiteral("/proc/self/exe"),
            .arguments = {QString::fromLatin1(kTextRecognitionWorkerSwitch)},
            .name = name};
}

TextRecognitionProcess::TextRecognitionProcess(Command command) : command_(std::move(command)) {}

TextRecognitionProcess::~TextRecognitionProcess() { endWorker(); }

pid_t TextRecognitionProcess::workerId() const {
    const std::lock_guard lock(mutex_);
    return worker_;
}

bool TextRecognitionProcess::startWorker() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    QList<QByteArray> arguments{(command_.name.isEmpty() ? command_.program : command_.name).toLocal8Bit()};
    for (const QString& argument : command_.arguments) arguments.append(argument.toLocal8Bit());
    arguments.append(QByteArray::number(static_cast<qint64>(::getpid())));
    arguments.append(QByteArray::number(static_cast<qint64>(command_.idleRelease.count())));
    arguments.append(QByteArray::number(command_.memoryBudget));
    std::vector<char*> argv;
    for (QByteArray& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    // Nothing of ours (the display's connection, the history's files) is
    // held open by the worker.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Our termination signals are blocked for the thread that takes them.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const QByteArray program = command_.program.toLocal8Bit();
    const int failed = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        qWarning("Text recognition is off: its worker could not be started: %s", std::strerror(failed));
        return false;
    }
    channel_ = ends[0];
    // Waits for the worker's end, without reaping it, then reaps it under the
    // lock. Detached: a killed worker at a background priority on a busy
    // machine may take a while to go, and nothing waits for it.
    std::thread([reaping = reaping_, pid] {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        const std::lock_guard lock(reaping->mutex);
        int status = 0;
        const bool collected = ::waitpid(pid, &status, WNOHANG) == pid;
        if (reaping->letGo.erase(pid) > 0) return;
        reaping->statuses[pid] = collected ? std::optional(status) : std::nullopt;
        reaping->ended.notify_all();
    }).detach();
    clockid_t clock{};
    workerClock_.reset();
    if (::clock_getcpuclockid(pid, &clock) == 0) workerClock_ = clock;
    const std::lock_guard lock(mutex_);
    worker_ = pid;
    return true;
}

void TextRecognitionProcess::endWorker() {
    pid_t pid = 0;
    {
        const std::lock_guard lock(mutex_);
        pid = std::exchange(worker_, 0);
    }
    if (channel_ >= 0) ::close(std::exchange(channel_, -1));
    if (pid <= 0) return;
    const std::lock_guard lock(reaping_->mutex);
    // Reaped already (it ended by itself): its pid may be another's now.
    if (reaping_->statuses.erase(pid) > 0) return;
    ::kill(pid, SIGKILL);
    reaping_->letGo.insert(pid);
}

std::optional<int> TextRecognitionProcess::collectEndedWorker(std::chrono::milliseconds limit,
                                                              const RecognitionCancellation& cancellation) {
    const pid_t pid = workerId();
    if (pid <= 0) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(reaping_->mutex);
    for (;;) {
        if (const auto found = reaping_->statuses.find(pid); found != reaping_->statuses.end()) {
            const std::optional<int> status = found->second;
            reaping_->statuses.erase(found);
            lock.unlock();
            const std::lock_guard workerLock(mutex_);
            worker_ = 0;
            return status;
        }
        if (cancellation.isCancelled() || std::chrono::steady_clock::now() >= end) return std::nullopt;
        reaping_->ended.wait_for(lock, std::chrono::milliseconds(5));
    }
}

TextRecognitionProcess::Transfer TextRecognitionProcess::transfer(Direction direction, char* data, std::size_t size,
                                                                  const RecognitionCancellation& cancellation,
                                                                  Watch& watch) {
    const bool sending = direction == Direction::send;
    while (size > 0) {
        if (cancellation.isCancelled()) return Transfer::cancelled;
        const std::optional<std::chrono::nanoseconds> used = workerProcessorTime();
        if (watch.processorTimeEnd && used.value_or(std::chrono::nanoseconds(0)) >= *watch.processorTimeEnd)
            return Transfer::timedOut;
        // Wall time counts only while the worker makes no progress at all: a
        // busy machine slows it, and it still progresses.
        const auto now = std::chrono::steady_clock::now();
        const auto looked = std::min<std::chrono::steady_clock::duration>(now - watch.looked, kLongestLook);
        watch.looked = now;
        if (used && used != watch.processorTime) {
            watch.processorTime = used;
            watch.withoutProgress = {};
        } else if ((watch.withoutProgress += looked) >= command_.stallLimit) {
            return Transfer::stalled;
        }
        pollfd channel{.fd = channel_, .events = static_cast<short>(sending ? POLLOUT : POLLIN), .revents = 0};
        const int ready = ::poll(&channel, 1, kCancellationCheckMs);
        if (ready < 0 && errno != EINTR) return Transfer::failed;
        if (ready <= 0) continue;
        if (sending && (channel.revents & (POLLERR | POLLHUP))) return Transfer::failed;
        const ssize_t moved = sending ? ::send(channel_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT)
                                      : ::recv(channel_, data, size, MSG_DONTWAIT);
        if (moved < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (moved <= 0) return Transfer::failed;  // the worker ended
        data += moved;
        size -= static_cast<std::size_t>(moved);
    }
    return Transfer::done;
}

std::optional<std::chrono::nanoseconds> TextRecognitionProcess::workerProcessorTime() const {
    timespec now{};
    if (workerClock_ && ::clock_gettime(*workerClock_, &now) == 0) return durationOf(now);
    const pid_t pid = workerId();
    {
        // A reaped worker's pid may be another process's.
        const std::lock_guard lock(reaping_->mutex);
        if (reaping_->statuses.contains(pid)) return std::nullopt;
    }
    const std::optional<ProcStat> stat = readProcStat(pid);
    return stat ? std::optional(stat->processorTime) : std::nullopt;
}

std::optional<QString> TextRecognitionProcess::recognizeOnce(const QByteArray& imageData,
                                                             const RecognitionCancellation& cancellation,
                                                             bool* tryAgain) {
    *tryAgain = false;
    // The worker's own processor time: a busy machine slows it, never ends it.
    // (None when it cannot be read: then the worker is gone, which the
    // channel tells.)
    const std::optional<std::chrono::nanoseconds> started = workerProcessorTime();
    Watch watch{.processorTimeEnd =
                    started ? std::optional(*started + std::chrono::nanoseconds(command_.deadline)) : std::nullopt,
                .processorTime = started,
                .looked = std::chrono::steady_clock::now()};
    auto length = encodedLength(static_cast<std::uint64_t>(imageData.size()));
    Transfer moved = transfer(Direction::send, length.data(), length.size(), cancellation, watch);
    // (Sending only reads the bytes.)
    if (moved == Transfer::done)
        moved = transfer(Direction::send, const_cast<char*>(imageData.constData()),
                         static_cast<std::size_t>(imageData.size()), cancellation, watch);
    char receipt = 0;
    if (moved == Transfer::done) moved = transfer(Direction::receive, &receipt, 1, cancellation, watch);
    if (moved == Transfer::failed || moved == Transfer::stalled) {
        // The worker never took the image: it was gone before (killed while
        // idle, ended by its idle time), or stopped. The image is not why.
        if (moved == Transfer::stalled)
            qWarning(
                "Text recognition replaced its worker, which used no processor time for %lld s before taking "
                "an image",
                wholeSeconds(command_.stallLimit));
        *tryAgain = true;
        endWorker();
        return std::nullopt;
    }
    if (moved == Transfer::done && receipt != kImageTaken) {  // not our worker's
        endWorker();
        return std::nullopt;
    }
    std::array<char, 9> header{};
    if (moved == Transfer::done)
        moved = transfer(Direction::receive, header.data(), header.size(), cancellation, watch);
    if (moved == Transfer::failed) {
        // A worker stopped from outside is started again; one that crashed
        // on this image, or was killed for its memory, would only do so again.
        const std::optional<int> status = collectEndedWorker(kEndedWorkerWait, cancellation);
        if (status && WIFSIGNALED(*status) && isCrash(WTERMSIG(*status)))
            qWarning("Text recognition failed for an image: its worker ended by signal %d (%s)", WTERMSIG(*status),
                     ::strsignal(WTERMSIG(*status)));
        else if (status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0)
            qWarning("Text recognition failed for an image: its worker ended with exit code %d",
                     WEXITSTATUS(*status));
        else
            *tryAgain = true;
    } else if (moved == Transfer::timedOut) {
        qWarning("Text recognition gave up on an image after %lld s of its worker's processor time",
                 wholeSeconds(command_.deadline));
    } else if (moved == Transfer::stalled) {
        qWarning(
            "Text recognition gave up on an image: its worker used no processor time for %lld s, and is "
            "replaced",
            wholeSeconds(command_.stallLimit));
    }
    if (moved != Transfer::done) {
        endWorker();
        return std::nullopt;
    }
    const std::uint64_t size = qFromLittleEndian<std::uint64_t>(header.data() + 1);
    if (size > kMaxAnswerBytes) {
        endWorker();
        return std::nullopt;
    }
    QByteArray text(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (transfer(Direction::receive, text.data(), static_cast<std::size_t>(size), cancellation, watch) !=
        Transfer::done) {
        endWorker();
        return std::nullopt;
    }
    if (header[0] != 1) return std::nullopt;
    return QString::fromUtf8(text);
}

std::optional<QString> TextRecognitionProcess::recognizeText(const QByteArray& imageData,
                                                             const RecognitionCancellation& cancellation) {
    // Nothing captured is larger; the worker would refuse it.
    if (imageData.size() > kMaxRecognizedImageBytes) return std::nullopt;
    // An image its worker never took (or lost otherwise than by a crash) gets
    // one more worker.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (cancellation.isCancelled()) return std::nullopt;
        if (channel_ < 0 && !startWorker()) return std::nullopt;
        bool tryAgain = false;
        std::optional<QString> text = recognizeOnce(imageData, cancellation, &tryAgain);
        if (!tryAgain) return text;
    }
    qWarning("Text recognition failed for an image: its worker ended twice while reading it");
    return std::nullopt;
}

int runTextRecognitionWorker(int channel, pid_t parent, std::chrono::milliseconds idleRelease,
                             TesseractOptions options) {
    // Ends with the thread that started it, even when that one crashed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 0;
    // The process itself ends when idle: the engine is never released in it.
    options.idleRelease = std::chrono::hours(24);
    TesseractTextRecognizer recognizer(std::move(options));
    const int idleMs = static_cast<int>(std::min<std::int64_t>(idleRelease.count(), INT32_MAX));
    for (;;) {
        pollfd request{.fd = channel, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&request, 1, idleMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return 0;  // idle long enough, or the channel failed
        std::array<char, 8> length{};
        if (!readAll(channel, length.data(), length.size())) return 0;  // the application closed it
        const std::uint64_t size = qFromLittleEndian<std::uint64_t>(length.data());
        // Refused before anything is allocated for it.
        if (size > static_cast<std::uint64_t>(kMaxRecognizedImageBytes)) return kRefusedImageExitCode;
        QByteArray image(static_cast<qsizetype>(size), Qt::Uninitialized);
        if (!readAll(channel, image.data(), static_cast<std::size_t>(size))) return 0;
        // From here on, an end of this worker is the image's doing.
        if (!writeAll(channel, &kImageTaken, 1)) return 0;
        const std::optional<QString> text = recognizer.recognizeText(image, {});
        image = QByteArray();
        const QByteArray answer = text ? text->toUtf8() : QByteArray();
        std::array<char, 9> header{};
        header[0] = text ? 1 : 0;
        qToLittleEndian(static_cast<std::uint64_t>(answer.size()), header.data() + 1);
        if (!writeAll(channel, header.data(), header.size()) ||
            !writeAll(channel, answer.constData(), static_cast<std::size_t>(answer.size())))
            return 0;
    }
}

std::optional<int> runTextRecognitionWorkerIfAsked(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], kTextRecognitionWorkerSwitch) != 0) return std::nullopt;
    const auto parent = static_cast<pid_t>(std::strtoll(argv[2], nullptr, 10));
    const std::chrono::milliseconds idleRelease(std::strtoll(argv[3], nullptr, 10));
    const qint64 memoryBudget = std::strtoll(argv[4], nullptr, 10);
    // Before any thread (the application object's, if it makes any): every
    // one the process makes inherits the priority.
    lowerToBackgroundPriority();
    // A crash on an image, which the code expects, must not write the
    // image to disk, encrypted history or not.
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit noCore{.rlim_cur = 0, .rlim_max = 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Started through /proc/self/exe, it would be listed as "exe".
    const char* slash = std::strrchr(argv[0], '/');
    ::prctl(PR_SET_NAME, slash ? slash + 1 : argv[0]);
    // Image formats are plugins, found through the application object's paths.
    QCoreApplication application(argc, argv);
    capAddressSpace(memoryBudget);
    return runTextRecognitionWorker(STDIN_FILENO, parent, idleRelease);
}

}  // namespace kavra
