#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <csignal>
#include <optional>

namespace kavra::test {

// The real `kavra` executable of a desktop test, launched as a user launches
// it (automated runs capture nothing) with XDG folders of its own inside this
// desktop's scratch tree: its preferences, history and vault stay there; the
// desktop's data folder stays among its XDG_DATA_DIRS, for the test
// applications' desktop entries. Its standard output and error go to a log
// file beside that folder. Ended (SIGTERM, then SIGKILL) when the object
// goes, and by the kernel when the test process dies. Main thread.
class KavraAppRun {
public:
    struct Options {
        // The run's folder's name inside the desktop's scratch tree; a
        // second run with the same name finds the first run's data.
        QString name = QStringLiteral("app");
        // Written to the run's preferences file before the launch (merged
        // over what an earlier run left there, and over the first-run
        // choices made: onboarding done, the storage mode below).
        QJsonObject preferences{};
        // Variables added to the launch's environment.
        QHash<QString, QString> environment{};
        // The history the run opens: the plain or the encrypted one.
        bool encrypted = false;
        // The run's folder itself, in place of the one `name` gives (a
        // benchmark's kept history).
        QString folder{};
        // In a process group of its own, for a test that stops it by SIGTSTP
        // (ChildProcess::setOwnProcessGroup).
        bool ownProcessGroup = false;
        // Added to the launch's command line.
        QStringList arguments{};
    };

    explicit KavraAppRun(Options options);
    ~KavraAppRun();
    KavraAppRun(const KavraAppRun&) = delete;
    KavraAppRun& operator=(const KavraAppRun&) = delete;

    // Launches the application and waits until its main window is mapped and,
    // for `forCapture`, its clipboard monitor polls. False with `error` set
    // otherwise (the run is ended then).
    // forSidebar: a launch whose command brings up the sidebar alone.
    enum class Wait { forWindow, forCapture, forSidebar };
    bool start(Wait wait, QString* error);
    // From the last start()'s launch until its main window was mapped (the
    // rest of start(), the settling waits, not counted).
    std::chrono::milliseconds launchToWindow() const { return launchToWindow_; }

    // SIGTERM and its exit code; none when it did not end within `timeout`
    // (it is killed then).
    // `ended`, when given, gets the time from the signal until the
    // application's own work was over: its main thread had exited. What
    // follows is the kernel freeing the process's memory, which under the
    // sanitizers' shadow memory takes seconds on a loaded machine.
    // `signalNumber` in place of SIGTERM (SIGHUP, SIGINT).
    std::optional<int> quit(std::chrono::milliseconds timeout = std::chrono::milliseconds(15000),
                            std::chrono::milliseconds* ended = nullptr, int signalNumber = SIGTERM);
    // Waits for an end the application makes itself (its own quit, asked
    // for at `asked`) and returns its exit code; none when it did not end
    // within `timeout` (it is killed then). `ended` as for quit().
    std::optional<int> waitForEnd(std::chrono::steady_clock::time_point asked, std::chrono::milliseconds timeout,
                                  std::chrono::milliseconds* ended = nullptr);
    // SIGKILL, as a crash ends it; returns once it is gone.
    void kill();
    bool isRunning() { return process_.isRunning(); }
    pid_t pid() const { return process_.pid(); }

    QString folder() const { return folder_; }
    // Its $XDG_DATA_HOME, where the history folders are made.
    QString dataHome() const { return folder_ + QStringLiteral("/data"); }
    QString databasePath() const;
    QString blobsPath() const;
    // What the run wrote to standard output and error so far.
    QByteArray log() const;
    // Whether the log holds `text` (searched from the start of this launch).
    bool logged(const QByteArray& text) const;

    // Launches the executable once more with this run's switches and
    // environment, as a second copy of the application would start; its exit
    // code, none when it did not end within `timeout`.
    std::optional<int> launchSecond(std::chrono::milliseconds timeout);

    // The executable run as a command line with this run's environment
    // (`kavra --list` and the like): its exit code (none when it did not end
    // within `timeout`; it is killed then), standard output and error.
    // `prefix` goes in front of the whole command (another user's `setpriv`).
    struct CommandRun {
        std::optional<int> code;
        QByteArray out;
        QByteArray err;
    };
    CommandRun command(const QStringList& options, std::chrono::milliseconds timeout = std::chrono::milliseconds(60000),
                       const QStringList& prefix = {}) const;

    // `env`'s arguments that run the executable with `options` as command()
    // does, for a child the caller runs itself: its standard output and
    // error go to the log, or, with `errors`, its standard output stays and
    // its standard error goes to that file.
    QStringList commandArguments(const QStringList& options, const QString& errors = {}) const {
        return arguments(errors) + options;
    }

    // The mapped main window's X id; empty when there is none.
    static QString mainWindowId();

private:
    std::chrono::milliseconds launchToWindow_{0};
    // `env`'s arguments; standard output and error go to `output` (the log
    // when empty; "-" leaves standard output alone and sends standard error
    // to `errors`).
    QStringList arguments(const QString& errors = {}) const;

    Options options_;
    QString folder_;
    QString logPath_;
    qint64 logStart_ = 0;
    ChildProcess process_;
};

}  // namespace kavra::test
