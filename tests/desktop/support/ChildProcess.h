#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <chrono>
#include <optional>

namespace kavra::test {

// A child process of a desktop test. It is sent SIGKILL by the kernel when
// the test process dies (PR_SET_PDEATHSIG), and ended by process id when the
// object goes, so no run leaves one behind. Not copyable. Main thread.
class ChildProcess {
public:
    enum class Output { inherited, captured };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;

    // Starts `program` (looked up in PATH) with `arguments`. `stdinData`, when
    // given, is written to its standard input, which is then closed.
    // `extraFd`, when >= 0, is passed on as file descriptor 3. False when it
    // could not be started.
    bool start(const QString& program, const QStringList& arguments, Output output = Output::inherited,
               std::optional<QByteArray> stdinData = std::nullopt, int extraFd = -1);

    // Starts `program` with its standard input left open, for input given
    // later by finishInput. False when it could not be started.
    bool startWithOpenInput(const QString& program, const QStringList& arguments, Output output = Output::inherited);

    // Writes `data` to the standard input left open by startWithOpenInput and
    // closes it; false when it could not be written whole.
    bool finishInput(const QByteArray& data);
    // Writes `data` to that standard input and leaves it open (commands to a
    // helper, a line each); false when it could not be written whole.
    bool writeInput(const QByteArray& data);

    // Starts the next process in a process group of its own. Then a stop by
    // SIGTSTP takes effect however the test run was started: the kernel
    // ignores one in an orphaned group, as a run under setsid is.
    void setOwnProcessGroup(bool own) { ownProcessGroup_ = own; }

    pid_t pid() const { return pid_; }
    bool isRunning();

    // One line of its captured standard output (without the newline); none
    // at the time-out or the end of output.
    std::optional<QByteArray> readLine(std::chrono::milliseconds timeout);

    // All of its captured standard output up to its end; none at the time-out.
    std::optional<QByteArray> readAll(std::chrono::milliseconds timeout);

    // Waits for it to exit; its exit code, or none at the time-out (it is
    // left running) or when killed by a signal.
    std::optional<int> wait(std::chrono::milliseconds timeout);

    // SIGTERM, then SIGKILL after `grace`; reaps it.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
    bool launch(const QString& program, const QStringList& arguments, Output output, bool withInput, int extraFd);

    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int stdinFd_ = -1;
    QByteArray buffered_;
    bool exited_ = false;
    bool ownProcessGroup_ = false;
};

// Runs a program to its end; its exit code (none when it did not end within
// the time-out, in which case it is killed).
std::optional<int> runProgram(const QString& program, const QStringList& arguments,
                              std::optional<QByteArray> stdinData = std::nullopt,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(10000),
                              QByteArray* output = nullptr);

// Whether `program` is found in PATH.
bool hasProgram(const QString& program);

}  // namespace kavra::test
