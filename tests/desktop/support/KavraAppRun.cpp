/*
 * Launches the application through `env` and `sh`, then judges its state from outside: by its X
 * windows, its log and its process state. start() writes the preferences, notes where the log
 * ends, launches and waits; logged() searches from that mark. quit() sends a signal and hands over
 * to waitForEnd(), which also serves an exit the application makes itself. launchSecond() and
 * command() build on the same arguments() but use children of their own, so process_ stays the
 * main launch's.
 */
#include "KavraAppRun.h"

#include "DesktopTestSupport.h"
#include "Platform/Linux/ProcStat.h"
#include "X11Probe.h"
#include "support/SignalChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <optional>

#include <signal.h>

namespace kavra::test {

using namespace std::chrono_literals;

namespace {

// Shared by the sidebar and the main window; the window role passed to viewableWindow() tells them
// apart.
const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

// The process's main thread has exited (a zombie leader): the exit is under
// way and no code of the application runs any more.
bool mainThreadExited(pid_t pid) {
    // Only reads the state, so the exit status stays for ChildProcess::wait() to collect. A
    // process without a readable stat counts as exited.
    const std::optional<ProcStat> stat = readProcStat(pid);
    return !stat || stat->state == 'Z';
}

}  // namespace

// The members are initialised in the order the class declares them: folder_ reads options_ and
// logPath_ reads folder_. The name "app" gives the folder `run-app` and, beside it, the log
// `run-app.log`.
KavraAppRun::KavraAppRun(Options options)
    : options_(std::move(options)),
      folder_(options_.folder.isEmpty() ? desktop().scratchPath() + QStringLiteral("/run-") + options_.name
                                        : options_.folder),
      logPath_(folder_ + QStringLiteral(".log")) {}

KavraAppRun::~KavraAppRun() { process_.stop(5000ms); }

// Chosen by the same flag from which start() writes SecurityMode; the two have to agree for tests
// to look into the history the application opens.
QString KavraAppRun::databasePath() const {
    return dataHome() + (options_.encrypted ? QStringLiteral("/KavraClipboardManagerEncrypted/kavra.db")
                                            : QStringLiteral("/KavraClipboardManagerPlain/kavra.db"));
}

QString KavraAppRun::blobsPath() const { return QFileInfo(databasePath()).path() + QStringLiteral("/blobs"); }

QByteArray KavraAppRun::log() const { return fileContents(logPath_); }

// The log is appended to across launches. If it held 4000 bytes before this one, a match at byte
// 1200 belongs to an earlier launch and does not count.
bool KavraAppRun::logged(const QByteArray& text) const { return log().indexOf(text, logStart_) >= 0; }

QStringList KavraAppRun::arguments(const QString& errors) const {
    // `env` sets the run's variables, the shell sends the output to the log;
    // both exec, so the process id is the application's.
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    QStringList arguments{QStringLiteral("-u"),
                          QStringLiteral("KAVRA_DEFAULTS_FILE"),
                          QStringLiteral("XDG_CONFIG_HOME=") + folder_ + QStringLiteral("/config"),
                          QStringLiteral("XDG_DATA_HOME=") + dataHome(),
                          QStringLiteral("XDG_DATA_DIRS=") + desktop().dataHome() + u':' + dataDirs,
                          QStringLiteral("QT_LOGGING_RULES=app.kavra.ClipboardManager.ClipboardMonitor.info=true")};
    // Placed after the assignments above because `env` applies them in order: a variable of the
    // same name given by the test wins.
    for (auto it = options_.environment.begin(); it != options_.environment.end(); ++it)
        arguments << it.key() + u'=' + it.value();
    // `sh -c` takes the word after the script as $0 and the rest as "$@". The executable's path
    // therefore has to stay last here, so that whatever callers append becomes the application's
    // own arguments.
    arguments << QStringLiteral("sh") << QStringLiteral("-c")
              << (errors.isEmpty() ? QStringLiteral("exec \"$0\" \"$@\" >>\"%1\" 2>&1").arg(logPath_)
                                   : QStringLiteral("exec \"$0\" \"$@\" 2>\"%1\"").arg(errors))
              << QStringLiteral(KAVRA_APP_PATH);
    return arguments;
}

bool KavraAppRun::start(Wait wait, QString* error) {
    // Reads the log before stopping the process, so the report shows the output up to the failure
    // and not that of the shutdown.
    const auto fail = [&](const QString& why) {
        if (error) *error = why + QStringLiteral("\n--- application log ---\n") + QString::fromUtf8(log());
        process_.stop(2000ms);
        return false;
    };
    const QString preferencesPath = folder_ + QStringLiteral("/config/app.kavra.ClipboardManager/preferences.json");
    QDir().mkpath(QFileInfo(preferencesPath).path());
    QDir().mkpath(dataHome());
    QJsonObject preferences = QJsonDocument::fromJson(fileContents(preferencesPath)).object();
    preferences.insert(QStringLiteral("onboardingCompleted"), true);
    preferences.insert(QStringLiteral("autoCheckUpdatesEnabled"), false);
    preferences.insert(QStringLiteral("SecurityMode"),
                       options_.encrypted ? QStringLiteral("encrypted") : QStringLiteral("plain"));
    // Inserted last, so a test's value replaces both the kept ones and the three above.
    // databasePath() still follows options_.encrypted, whatever SecurityMode is given here.
    for (auto it = options_.preferences.begin(); it != options_.preferences.end(); ++it)
        preferences.insert(it.key(), it.value());
    QFile file(preferencesPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(preferences).toJson()) < 0)
        return fail(QStringLiteral("the run's preferences could not be written"));
    // Flushes the buffered text to disk before the application is launched to read it.
    file.close();

    logStart_ = QFileInfo(logPath_).exists() ? QFileInfo(logPath_).size() : 0;
    // Leak reports of the GUI libraries at exit would turn every exit code
    // into a failure. The test run's smaller quarantine (scripts/test).
    qputenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1:quarantine_size_mb=32");
    const auto launched = std::chrono::steady_clock::now();
    process_.setOwnProcessGroup(options_.ownProcessGroup);
    if (!process_.start(QStringLiteral("env"), arguments() + options_.arguments))
        return fail(QStringLiteral("the application could not be started"));
    // A sanitized start takes tens of seconds on a loaded machine; one that
    // fails ends the wait at once.
    if (wait == Wait::forSidebar) {
        // The wait also ends when the process exits, so the window is looked up again to tell the
        // two apart. This branch leaves launchToWindow_ as it was.
        if (!waitUntil([this] { return viewableWindow(kTitle, WindowRole::tool) || !process_.isRunning(); }, 90000ms) ||
            !viewableWindow(kTitle, WindowRole::tool))
            return fail(QStringLiteral("the sidebar was not shown"));
        return true;
    }
    if (!waitUntil([this] { return !mainWindowId().isEmpty() || process_.pid() <= 0 || !process_.isRunning(); },
                   90000ms) ||
        mainWindowId().isEmpty())
        return fail(QStringLiteral("the main window was not shown"));
    launchToWindow_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - launched);
    // A launch brings its window to the front for 2 s at most; a window the
    // test activates meanwhile would lose the focus again.
    waitUntil([] { return activeWindow() == mainWindowId(); }, 20000ms);
    // The condition is never true, so this lasts the full 2.2 s, a little over those 2 s. The
    // result of the wait before it is ignored: a window that never becomes active delays the start
    // but does not fail it.
    waitUntil([] { return false; }, 2200ms);
    // Depends on the wording of the application's message and on the info logging that arguments()
    // turns on for the clipboard monitor.
    if (wait == Wait::forCapture && !waitUntil([this] { return logged("Clipboard poll timer started"); }, 60000ms))
        return fail(QStringLiteral("the clipboard monitor did not start"));
    return true;
}

std::optional<int> KavraAppRun::quit(std::chrono::milliseconds timeout, std::chrono::milliseconds* ended,
                                     int signalNumber) {
    // Already gone: its status, if this is the first to read it.
    if (const auto code = process_.wait(0ms)) return code;
    // Keeps a pid of 0 or -1 away from the signal: kill(2) takes these as the caller's process
    // group and as every process it may signal. `ended` is not written on these early returns.
    if (process_.pid() <= 0) return std::nullopt;
    const auto asked = std::chrono::steady_clock::now();
    test::signalChild(process_.pid(), signalNumber);
    return waitForEnd(asked, timeout, ended);
}

std::optional<int> KavraAppRun::waitForEnd(std::chrono::steady_clock::time_point asked,
                                           std::chrono::milliseconds timeout, std::chrono::milliseconds* ended) {
    if (const auto code = process_.wait(0ms)) return code;
    if (process_.pid() <= 0) return std::nullopt;
    // Copied because process_.pid() no longer gives it once the child is reaped.
    const pid_t pid = process_.pid();
    std::optional<int> code;
    const auto noteEnd = [&] {
        if (ended && ended->count() < 0)
            *ended = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    };
    // A negative value means not noted yet, and noteEnd() writes only then. With the main thread
    // gone at 800 ms and the process reaped at 3000 ms, `ended` stays 800 ms.
    if (ended) *ended = -1ms;
    // Serves our own events meanwhile: the app may ask this process for the clipboard.
    // wait() reaps and keeps the status; pid() is -1 once it did.
    waitUntil(
        [&] {
            if (ended && ended->count() < 0 && mainThreadExited(pid)) noteEnd();
            return (code = process_.wait(0ms)).has_value() || process_.pid() <= 0;
        },
        timeout);
    // Covers a process that was reaped before any poll saw its main thread exited; otherwise it
    // changes nothing.
    if (code) noteEnd();
    if (process_.pid() > 0) process_.stop(0ms);
    return code;
}

void KavraAppRun::kill() {
    if (!process_.isRunning()) return;
    test::signalChild(process_.pid(), SIGKILL);
    process_.wait(10000ms);
}

std::optional<int> KavraAppRun::launchSecond(std::chrono::milliseconds timeout) {
    ChildProcess second;
    if (!second.start(QStringLiteral("env"), arguments())) return std::nullopt;
    std::optional<int> code;
    // This child writes to the run's log too, so logged() also finds its messages.
    waitUntil([&] { return (code = second.wait(0ms)).has_value() || second.pid() <= 0; }, timeout);
    return code;
}

KavraAppRun::CommandRun KavraAppRun::command(const QStringList& options, std::chrono::milliseconds timeout,
                                             const QStringList& prefix) const {
    // Writable by whichever user the prefix runs it as.
    const QString errors = folder_ + QStringLiteral(".command-errors");
    QFile::remove(errors);
    QFile file(errors);
    if (file.open(QIODevice::WriteOnly)) file.close();
    // Set explicitly because the umask usually takes write access from others at creation. The
    // shell's redirection truncates the existing file and keeps this mode.
    QFile::setPermissions(errors, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
    QStringList arguments = prefix;
    // A prefix of `setpriv --reuid=65534` gives `setpriv --reuid=65534 env ... sh -c ...`; without
    // one, `env` is the program started.
    arguments << QStringLiteral("env") << this->arguments(errors) << options;
    ChildProcess child;
    CommandRun run;
    if (!child.start(arguments.takeFirst(), arguments, ChildProcess::Output::captured)) return run;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Read while it runs: a large output would fill the pipe.
    if (const auto out = child.readAll(timeout)) run.out = *out;
    // Reading and waiting share one timeout: of 60 s, a read of 45 s leaves 15 s for the exit. An
    // overrun is negative and is raised to 0 below.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    run.code = child.wait(std::max(left, 0ms));
    if (!run.code) child.stop(0ms);
    run.err = fileContents(errors);
    return run;
}

QString KavraAppRun::mainWindowId() {
    // Nothing of the run is passed, so the match is by title and role alone, whichever process
    // owns the window.
    const auto window = viewableWindow(kTitle, WindowRole::normal);
    return window ? QString::number(window->id) : QString();
}

}  // namespace kavra::test
