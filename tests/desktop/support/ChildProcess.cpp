/*
 * Runs helper programs as child processes with optional pipes on stdin and stdout, and ends them
 * with the object that owns them. Both ways to start go through launch(); after it the parent
 * writes through stdinFd_ and reads through stdoutFd_, with readLine() and readAll() sharing the
 * bytes in buffered_. A descriptor or pid of -1 means that nothing is held. wait(), isRunning()
 * and stop() can each reap the child, so pid_ and exited_ record what is left to do. runProgram()
 * is the whole cycle in one call.
 */
#include "ChildProcess.h"
#include "support/SignalChild.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

namespace kavra::test {

using namespace std::chrono_literals;

// May block for the grace period before the child is killed.
ChildProcess::~ChildProcess() { stop(200ms); }

// The assignment calls stop() on this new object, so the members' default values must already mean
// "no child, no pipes".
ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this == &other) return *this;
    // Ends the child held so far; overwriting pid_ and the descriptors first would leave it
    // running with nobody to reap it.
    stop(200ms);
    pid_ = std::exchange(other.pid_, -1);
    stdoutFd_ = std::exchange(other.stdoutFd_, -1);
    stdinFd_ = std::exchange(other.stdinFd_, -1);
    buffered_ = std::move(other.buffered_);
    exited_ = std::exchange(other.exited_, false);
    return *this;
}

bool hasProgram(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// No stdinData leaves the child our own stdin, while empty data gives it a pipe that is closed at
// once. The data is written before this returns, so the child has to read whatever exceeds the
// pipe's capacity. `extraFd` becomes descriptor 3 in the child.
bool ChildProcess::start(const QString& program, const QStringList& arguments, Output output,
                         std::optional<QByteArray> stdinData, int extraFd) {
    if (!launch(program, arguments, output, stdinData.has_value(), extraFd)) return false;
    if (stdinData) finishInput(*stdinData);
    return true;
}

bool ChildProcess::startWithOpenInput(const QString& program, const QStringList& arguments, Output output) {
    return launch(program, arguments, output, true, -1);
}

bool ChildProcess::finishInput(const QByteArray& data) {
    const bool written = writeInput(data);
    // Closing the pipe is what tells the child its input is complete; it happens even when the
    // write failed.
    if (stdinFd_ >= 0) close(stdinFd_);
    stdinFd_ = -1;
    return written;
}

bool ChildProcess::writeInput(const QByteArray& data) {
    if (stdinFd_ < 0) return false;
    const char* next = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(stdinFd_, next, static_cast<size_t>(left));
        // write() may take only part of the data or be interrupted by a signal, and both continue
        // the loop. Another error ends it with bytes left, which returns false.
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) {
            next += n;
            left -= n;
        }
    }
    return left == 0;
}

bool ChildProcess::launch(const QString& program, const QStringList& arguments, Output output, bool withInput,
                          int extraFd) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return false;
    // The arguments are built before vfork() because the child must not allocate. argv points into
    // `storage`, so that has to stay unchanged until execv().
    std::vector<QByteArray> storage{path.toLocal8Bit()};
    for (const QString& a : arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of other children, where a stray copy of a write end would
    // hold back end of file. The copies dup2() makes on 0 and 1 do not carry the flag and survive
    // execv().
    if (withInput && pipe2(inPipe, O_CLOEXEC) != 0) return false;
    if (output == Output::captured && pipe2(outPipe, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    const bool ownGroup = ownProcessGroup_;
    // vfork: a fork of a large threaded parent copies its page tables and
    // interrupts every core running its threads, which at a hundred copies a
    // second was most of the capture bench's main thread. The child shares
    // our memory until execv, so it makes system calls only.
    const pid_t pid = vfork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The kernel sends this signal when the thread that started the child ends, so start
        // long-lived children from a thread that lasts as long.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before the prctl() call would send no signal; the changed parent id
        // reveals that case.
        if (getppid() != parent) _exit(126);
        if (ownGroup) setpgid(0, 0);
        if (withInput) dup2(inPipe[0], 0);
        if (output == Output::captured) dup2(outPipe[1], 1);
        if (extraFd >= 0) dup2(extraFd, 3);
        execv(argv[0], argv.data());
        // Reached when execv() failed. _exit() skips the exit handlers, which would act on the
        // memory shared with the parent. launch() still returns true then, and the failure shows
        // as exit code 127 from wait().
        _exit(127);
    }
    pid_ = pid;
    exited_ = false;
    if (withInput) {
        close(inPipe[0]);
        stdinFd_ = inPipe[1];
    }
    if (output == Output::captured) {
        // While the parent held this write end, its reads would not reach end of file after the
        // child exits.
        close(outPipe[1]);
        stdoutFd_ = outPipe[0];
    }
    return true;
}

bool ChildProcess::isRunning() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    // This reaps the child and drops its status, so a later wait() has no exit code to return.
    // exited_ keeps stop() from signalling a pid the system may have reused.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return false;
    }
    return true;
}

std::optional<QByteArray> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The buffer is searched before the pipe is read: a chunk "a\nb" returns "a" and keeps "b"
        // for the next call. An unterminated rest at end of file gives nullopt here but stays
        // available to readAll().
        if (const qsizetype nl = buffered_.indexOf('\n'); nl >= 0) {
            QByteArray line = buffered_.left(nl);
            buffered_.remove(0, nl + 1);
            return line;
        }
        if (stdoutFd_ < 0) return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{stdoutFd_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check above.
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(stdoutFd_, chunk, sizeof chunk);
        if (n <= 0) {
            close(stdoutFd_);
            stdoutFd_ = -1;
            continue;
        }
        buffered_.append(chunk, n);
    }
}

// Returns at end of file, which comes once every holder of the write end has closed it, including
// processes the child started. On a timeout the bytes read so far stay in buffered_ for another
// call.
std::optional<QByteArray> ChildProcess::readAll(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (stdoutFd_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{stdoutFd_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[65536];
        const ssize_t n = ::read(stdoutFd_, chunk, sizeof chunk);
        if (n <= 0) {
            close(stdoutFd_);
            stdoutFd_ = -1;
            break;
        }
        buffered_.append(chunk, n);
    }
    return std::exchange(buffered_, QByteArray());
}

// Gives nullopt for a timeout, for a child ended by a signal and for one that cannot be reaped. Of
// these only the timeout leaves pid_ set, which stop() uses to tell them apart. The status is
// checked at least once, even with a zero timeout.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            const pid_t done = pid_;
            pid_ = -1;
            (void)done;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return std::nullopt;
        }
        if (r < 0) {
            pid_ = -1;
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (stdoutFd_ >= 0) {
        close(stdoutFd_);
        stdoutFd_ = -1;
    }
    if (stdinFd_ >= 0) {
        close(stdinFd_);
        stdinFd_ = -1;
    }
    if (pid_ <= 0) return;
    if (!exited_) {
        test::signalChild(pid_, SIGTERM);
        // wait() also returns nothing for a child that SIGTERM ended, hence the look at pid_:
        // still positive means it outlived the grace period. After SIGKILL the blocking waitpid()
        // leaves no zombie.
        if (!wait(grace) && pid_ > 0) {
            test::signalChild(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    } else {
        waitpid(pid_, nullptr, WNOHANG);
    }
    pid_ = -1;
}

std::optional<int> runProgram(const QString& program, const QStringList& arguments, std::optional<QByteArray> stdinData,
                              std::chrono::milliseconds timeout, QByteArray* output) {
    ChildProcess child;
    if (!child.start(program, arguments, output ? ChildProcess::Output::captured : ChildProcess::Output::inherited,
                     std::move(stdinData)))
        return std::nullopt;
    // The output is drained before the wait, since a child blocked on a full pipe would not exit.
    // Each of the two phases may use the full timeout. On an early return the destructor of
    // `child` ends the program.
    if (output) {
        const std::optional<QByteArray> all = child.readAll(timeout);
        if (!all) return std::nullopt;
        *output = *all;
    }
    return child.wait(timeout);
}

}  // namespace kavra::test
