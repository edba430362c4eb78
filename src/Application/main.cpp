// The process entry: the command line (answered before anything else
// exists, a display included), the launch configuration (checked before
// anything is touched), one instance per session, the application object,
// the delegate's launch, reopen and quit steps.
#include "Application/AppDelegate.h"
#include "Application/AppSettingsCoordinator.h"
#include "Application/AppWindows.h"
#include "Application/CommandChannel/CommandLineSwitches.h"
#include "Application/CommandChannel/InstanceCommandClient.h"
#include "Application/CommandChannel/InstanceCommands.h"
#include "Application/CommandChannel/SingleInstance.h"
#include "Application/KavraClipboardManagerApp.h"
#include "Application/StatusItemController.h"
#include "Platform/CommandLineProgram.h"
#include "Platform/FreedMemory.h"
#include "Platform/Linux/TextRecognitionProcess.h"
#include "Platform/Linux/X11/X11QtClient.h"
#include "Platform/LocalChannelClient.h"
#include "Platform/LoggingRules.h"
#include "Platform/QtPlatformChoice.h"
#include "Platform/QuitDeadline.h"
#include "Platform/QuitSignals.h"
#include "Platform/SerialQueue.h"
#include "Platform/TerminationSignals.h"
#include "Platform/UserDefaults.h"
#include "Platform/WindowManagerHints.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Services/Security/EncryptionManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/CaptureQuitPacing.h"
#include "ViewModels/UITestConfig.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kavra;

namespace {

// From the quit's request to the process's end, the clipboard's hand-over to
// a clipboard manager included, when no copy's write is pending or the
// capture's last work is stuck: a logout waits only a few seconds.
constexpr std::chrono::milliseconds kQuitBound{1800};
// Copies already read are written as long as their writes progress (one
// ends within kCaptureStallAfter of the last), but never past the ceiling:
// thirty texts of 1-2 MB copied just before the quit take about 15 s to
// store on a busy machine, and a system stopping a session waits 90 s
// before it kills what is left.
constexpr std::chrono::milliseconds kQuitCeiling{30000};
constexpr std::chrono::milliseconds kCaptureStallAfter{2000};
constexpr std::chrono::milliseconds kClipboardHandOverBound{1000};
// What the steps after the hand-over need at least: the model's and the
// store's close, the windows' and the application's end.
constexpr std::chrono::milliseconds kAfterClipboardHandOver{400};
// Kept for everything after the capture's last work.
constexpr std::chrono::milliseconds kAfterCaptureWork = kClipboardHandOverBound + kAfterClipboardHandOver;

// "; copies pending 3, stored 3" for the quit's line, and "; not recorded
// after the stop 2" for changes the stop left; empty when there were none.
std::string describeCopies(const CaptureQuitTally& tally) {
    std::string text;
    if (const int pending = tally.pending.load()) {
        text = "; copies pending " + std::to_string(pending) + ", stored " + std::to_string(tally.stored.load());
        if (const int failed = tally.failed.load()) text += ", failed " + std::to_string(failed);
        if (const int dropped = tally.unfinished()) text += ", dropped " + std::to_string(dropped);
    }
    if (const int left = tally.notRecordedAfterStop.load())
        text += "; not recorded after the stop " + std::to_string(left);
    return text;
}

// The sidebar's toggle as the hot key's, with a launch's activation token
// (`opens`: only when it is closed). A launch that opened nothing is over
// all the same.
void toggleSidebarForLaunch(const QString& activationToken, bool opens) {
    SidebarManager& sidebar = SidebarManager::shared();
    const bool opening = !sidebar.isVisible();
    if (opening || !opens) sidebar.toggleSidebarFromHotkey(activationToken);
    if (!opening) WindowManagerHints::completeStartup(0, activationToken);
}

// What the channel's commands do in the running application.
InstanceCommandActions instanceCommandActions(const std::function<void()>& reopen, std::function<AppModel*()> model) {
    return {
        .toggleSidebar = [](const QString& token) { toggleSidebarForLaunch(token, false); },
        .showSidebar = [](const QString& token) { toggleSidebarForLaunch(token, true); },
        .showMainWindow = [reopen](const QString& token) { AppWindows::withActivationToken(token, reopen); },
        .openSettings =
            [](const QString& token) {
                AppWindows::withActivationToken(token, [] { StatusItemController::shared().openSettings(); });
            },
        .quit = [] { StatusItemController::shared().quit(); },
        .model = std::move(model),
    };
}

// A launch's command, or its reopen, sent to the instance that runs; the exit code.
int handOverToRunningInstance(const std::string& path, const std::optional<InstanceRequest>& initial,
                              const QString& activationToken) {
    const std::optional<int> code =
        initial ? sendInstanceCommand(path, initial->words()) : handOverLaunch(path, activationToken.toStdString());
    return code.value_or(instanceProtocol::failed);
}

bool hasDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

// A launch with no display to show anything on: a running instance needs
// none of ours; else `missing`, one line, where the toolkit would abort.
int launchWithoutDisplay(const std::optional<InstanceRequest>& initial, const QString& activationToken,
                         const std::string& missing) {
    // This process becomes no application: a client ends at the quit's signals.
    QuitSignals::release();
    const std::string path = instanceSocketPath();
    const LocalChannelOutcome probe = probeLocalChannel(path);
    if (probe.kind == LocalChannelOutcome::Kind::refused) {
        std::fprintf(stderr, "%s\n", channelRefusalLine(probe.problem).c_str());
        return instanceProtocol::failed;
    }
    if (probe.kind == LocalChannelOutcome::Kind::answered)
        return handOverToRunningInstance(path, initial, activationToken);
    std::fprintf(stderr, "%s\n", missing.c_str());
    return instanceProtocol::failed;
}

int runApplication(int argc, char** argv, QuitDeadline& quitDeadline,
                   const std::shared_ptr<CaptureQuitTally>& quitTally, const std::optional<InstanceRequest>& initial,
                   const QString& activationToken) {
    // The vault's test context comes only from a checked scratch folder below,
    // never from the environment a user happens to have.
    qunsetenv("KAVRA_TEST_CONTEXT");
    bool automatedRun = false;
    for (int i = 1; i < argc; ++i) automatedRun = automatedRun || std::strcmp(argv[i], "--uitest-mode") == 0;
    installDefaultLoggingRules(automatedRun);
    // Our windows must be X11 ones, which our X11 code sees: on a Wayland
    // session that means XWayland. Only for our own application object.
    const bool platformRequested = requestRequiredQtPlatform();
    QApplication app(argc, argv);
    if (platformRequested) qunsetenv("QT_QPA_PLATFORM");
    // A clipboard manager that quit with its last window would stop
    // recording: it runs on, tray or not, until asked to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before any window exists: each of them then reads right in a shot of the root.
    X11QtClient::shareScreenColormap();
    QApplication::setApplicationName(QStringLiteral("kavra"));
    QApplication::setApplicationVersion(QStringLiteral(KAVRA_VERSION));
    app.setProperty("kavraBuildNumber", QStringLiteral(KAVRA_BUILD_NUMBER));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.kavra.ClipboardManager"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.kavra.ClipboardManager.svg")));

    const ProcessInfo processInfo = ProcessInfo::current();
    const UITestConfig config = UITestConfig::fromProcessInfo(processInfo);
    if (config.isUITest) {
        if (const auto refusal = prepareUITestScratchFolder(config)) {
            std::fprintf(stderr, "%s\n", refusal->message.toUtf8().constData());
            return 2;
        }
        // Everything of the run stays in the scratch folder: preferences,
        // storage (the entry sets the root) and the vault.
        UserDefaults::setStandardFile(uiTestPreferencesPath(config));
        EncryptionManager::useTestContext(config.dataDirectory());
    }

    SingleInstance instance;
    const SingleInstance::Role role = instance.claim();
    if (role != SingleInstance::Role::primary) QuitSignals::release();
    if (role == SingleInstance::Role::refused) {
        std::fprintf(stderr, "%s\n", channelRefusalLine(instance.refusal().toStdString()).c_str());
        return instanceProtocol::failed;
    }
    // A stopped or busy Kavra is still the one that runs: a second would
    // capture into the same history.
    if (role == SingleInstance::Role::unresponsive) {
        std::fprintf(stderr, "%s (%s)\n", notAnsweringLine, instance.refusal().toLocal8Bit().constData());
        return instanceProtocol::failed;
    }
    // Another launch came first: the command goes to it.
    if (role == SingleInstance::Role::secondary)
        return handOverToRunningInstance(QFile::encodeName(instance.socketPath()).toStdString(), initial,
                                         activationToken);

    // The bound counts from the signal, whatever the main thread is doing then.
    TerminationSignals::install({
        .arrived = [&quitDeadline](int) { quitDeadline.arm(kQuitBound, kQuitCeiling); },
        .requested = [](int) { QCoreApplication::quit(); },
    });
    AppDelegate delegate(AppDelegate::Options{
        .timerSource = nullptr,
        .idleCheck = [](AppModel& model) { model.checkIdleTimeout(); },
        .isUITest = processInfo.arguments.contains(QStringLiteral("--uitest-mode")),
    });
    KavraClipboardManagerApp entry(config, processInfo, delegate);
    const auto reopen = [&delegate] { delegate.reopenFromLaunch(); };
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, reopen);
    InstanceCommands commands(instanceCommandActions(reopen, [&entry] { return &entry.model(); }));
    instance.setCommandHandler([&commands](const InstanceRequest& request, std::shared_ptr<InstanceReply> reply) {
        commands.handle(request, std::move(reply));
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate, &entry, &quitDeadline, quitTally] {
        quitDeadline.arm(kQuitBound, kQuitCeiling);
        entry.prepareForQuit(
            {.stallAfter = kCaptureStallAfter,
             .latest = *quitDeadline.ceiling() - kAfterCaptureWork,
             .began = std::chrono::steady_clock::now() - quitDeadline.elapsed().value_or(std::chrono::milliseconds(0)),
             .progressed = [&quitDeadline] { quitDeadline.holdOpenFor(kCaptureStallAfter + kAfterCaptureWork); },
             .tally = quitTally});
        // However long that took, the hand-over and the close have their time.
        quitDeadline.holdOpenFor(kAfterCaptureWork);
        delegate.applicationWillTerminate();
    });

    delegate.applicationWillFinishLaunching();
    // The launch steps run once the event loop runs.
    QTimer::singleShot(0, &app, [&] {
        // The launch's window takes the launching desktop's token, unless the
        // launch's command brings up another.
        const bool commandShows = initial && initial->command != QStringLiteral("show");
        // A desktop shortcut that starts Kavra brings up the sidebar alone.
        const bool sidebarOnly = initial && (initial->command == QStringLiteral("toggle-sidebar") ||
                                             initial->command == QStringLiteral("show-sidebar"));
        const bool usable = !commandShows && WindowManagerHints::isUsableActivationToken(activationToken);
        if (!sidebarOnly || !entry.startWithoutMainWindow())
            AppWindows::withActivationToken(usable ? activationToken : QString(), [&entry] { entry.showMainWindow(); });
        delegate.applicationDidFinishLaunching();
        commands.setReady();
        if (commandShows) commands.handle(*initial, nullptr);
    });
    const int code = QApplication::exec();
    X11QtClient::handClipboardToManager(
        std::min(kClipboardHandOverBound, quitDeadline.remaining(kQuitBound) - kAfterClipboardHandOver));
    AppSettingsCoordinator::shared().releaseWindow();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // The application's own text recognition worker, before anything else.
    if (const auto workerCode = runTextRecognitionWorkerIfAsked(argc, argv)) return *workerCode;
    // This process may become the application: a SIGTERM during its start
    // waits for the quit's handlers instead of ending it unseen (launched
    // by the front, they are held already).
    TerminationSignals::holdUntilInstalled();
    takeCommandLineProgramFromEnvironment();
    // Read before the toolkit would take it up, once for this process.
    const QString activationToken = QString::fromStdString(activationTokenFromEnvironment(true));
    std::optional<InstanceRequestWords> startCommand;
    if (const auto answered = answerCommandLine(readCommandLine(std::vector<std::string>(argv + 1, argv + argc)),
                                                activationToken.toStdString(), KAVRA_VERSION, startCommand))
        return *answered;
    std::optional<InstanceRequest> initial;
    if (startCommand) initial = InstanceRequest::fromWords(*startCommand);
    if (!hasDisplay())
        return launchWithoutDisplay(initial, activationToken,
                                    "kavra: no display to show Kavra on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    // Before the threads whose heaps a large copy would fill (the X
    // server's check runs on one).
    keepLargeBuffersMapped();
    // Where the toolkit's X11 plugin would abort.
    if (const auto problem = X11QtClient::unreachableServer())
        return launchWithoutDisplay(initial, activationToken,
                                    "kavra: Kavra's windows need X11, or XWayland on a Wayland desktop: " + *problem);
    // Never destroyed: a signal's thread may still arm it on the way out;
    // its ending reads the tally.
    static const auto* const quitTally = new std::shared_ptr<CaptureQuitTally>(std::make_shared<CaptureQuitTally>());
    static QuitDeadline* const quitDeadline = new QuitDeadline(
        [](std::chrono::milliseconds waited) { QuitDeadline::endNow(waited, describeCopies(**quitTally)); });
    const int code = runApplication(argc, argv, *quitDeadline, *quitTally, initial, activationToken);
    quitDeadline->disarm();
    if (const auto took = quitDeadline->elapsed())
        qInfo("The quit ended by itself, after %lld ms%s", static_cast<long long>(took->count()),
              describeCopies(**quitTally).c_str());
    // A text recognition still waiting on its worker was left running; the
    // libraries' static destructors must not run under it.
    // Only our own streams are flushed: flushing every stream waits on the
    // lock of a file that item may be reading, for as long as the read takes.
    if (SerialQueue::leftRunningItems()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
