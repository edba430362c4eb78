// The preview as the user meets it. Offscreen phases:
//   open     the main window's preview of random clips of the store bench's
//            seeded history (--clips, default 100,000), plain and encrypted,
//            timed from the view shown until its activity is listed;
//   details  the Details tab of a clip with 10 MiB RTF, 10 MiB HTML and
//            2 MiB custom representations (encrypted) until they are listed;
//   expand   rows of that tab expanded over planted representations of 1 MiB
//            and 64 MiB (text, binary text, dump, image) until shown, with
//            the resident memory at the peak and after closing;
//   images   the floating preview's image from file to painted: a 12k x 12k
//            JPEG, a 3840 x 2160 screenshot PNG and a 7000 x 7000 PNG;
//   zoom     zoom and pan frames over an image of the largest decoded size;
//   files    a list of 100,000 files from construction to painted, scrolled.
// Phases on the desktop tests' private X server (run in a child process):
//   inspector  the clipboard inspector from its menu action to the sheet
//              painted, for 1 KB texts and 8 MiB text, 10 MiB HTML, 20 MiB PNG;
//   present    the floating preview window from present() to painted.
// A 1 ms GUI timer measures the longest stall while the app works; the
// bench's own set-up is left out, the preview's warm-up included, which the
// app runs at idle after start-up. Prints "name value unit" lines, and the
// load average before and after, since a busy machine inflates the figures.
#include "BenchHistoryFolder.h"
#include "ChildProcess.h"
#include "PreviewBenchPhases.h"
#include "XServerHarness.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>

using namespace kavra;
using namespace kavra::bench;

namespace {

const QString desktopChildFlag = QStringLiteral("--desktop-child");

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_preview_bench [--phases open,details,expand,images,zoom,files,inspector,present]\n"
                 "                           [--clips N] [--mode plain|encrypted] [--db-dir D] [--keep] [--seed S]\n"
                 "                           [--opens K] [--frames N] [--files N] [--inspections N]\n");
    std::exit(2);
}

PreviewBenchOptions parseOptions(const QStringList& args) {
    PreviewBenchOptions options;
    options.history.clips = 100000;
    bool modeGiven = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == desktopChildFlag) continue;
        if (args[i] == QLatin1String("--mode")) modeGiven = true;
        if (parseHistoryOption(args, i, options.history, usage)) continue;
        bool ok = i + 1 < args.size();
        const QString& name = args[i];
        if (ok && name == QLatin1String("--phases")) {
            for (const QString& phase : args[++i].split(u',')) {
                ok = ok && (previewOffscreenPhases.contains(phase) || previewDesktopPhases.contains(phase));
                options.phases.insert(phase);
            }
        } else if (ok && name == QLatin1String("--opens")) {
            options.opens = args[++i].toInt(&ok);
            ok = ok && options.opens > 0;
        } else if (ok && name == QLatin1String("--frames")) {
            options.frames = args[++i].toInt(&ok);
            ok = ok && options.frames > 0;
        } else if (ok && name == QLatin1String("--files")) {
            options.files = args[++i].toInt(&ok);
            ok = ok && options.files > 1;
        } else if (ok && name == QLatin1String("--inspections")) {
            options.inspections = args[++i].toInt(&ok);
            ok = ok && options.inspections > 0;
        } else {
            ok = false;
        }
        if (!ok) usage();
    }
    if (modeGiven) options.modes = {options.history.mode};
    if (options.phases.isEmpty())
        for (const QString& phase : previewOffscreenPhases + previewDesktopPhases) options.phases.insert(phase);
    return options;
}

// The machine's load, beside each set of figures.
void printLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> fields = file.readAll().split(' ');
    if (fields.size() >= 3)
        std::printf("load_average %s %s %s\n", fields[0].constData(), fields[1].constData(), fields[2].constData());
    std::fflush(stdout);
}

int runOffscreen(int argc, char** argv, const PreviewBenchOptions& options) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    check(scratch.isValid(), "a scratch folder");
    printLoad();
    warmUpAfterStartUp();
    const auto runs = [&](const char* phase) { return options.phases.contains(QLatin1String(phase)); };
    double stall = -1;
    if (runs("open")) stall = std::max(stall, runOpenPhase(options, scratch.path()));
    if (runs("details")) stall = std::max(stall, runDetailsPhase(options, scratch.path()));
    if (runs("expand")) stall = std::max(stall, runExpandPhase(options));
    if (stall >= 0) figure("gui_stall_max", stall, "ms");
    if (runs("images")) runImagesPhase(options, scratch.path());
    if (runs("zoom")) runZoomPhase(options);
    if (runs("files")) runFilesPhase(options);
    QThreadPool::globalInstance()->waitForDone();
    printLoad();
    return 0;
}

// In the child, on the X server the parent started.
int runDesktop(int argc, char** argv, const PreviewBenchOptions& options) {
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    check(scratch.isValid(), "a scratch folder");
    warmUpAfterStartUp();
    if (options.phases.contains(QStringLiteral("inspector"))) runInspectorPhase(options, scratch.path());
    if (options.phases.contains(QStringLiteral("present"))) runPresentPhase(options, scratch.path());
    QThreadPool::globalInstance()->waitForDone();
    printLoad();
    return 0;
}

// Starts the desktop harness and this program again on it for the desktop phases.
int runDesktopChild(const QStringList& args, const PreviewBenchOptions& options) {
    QString error;
    std::unique_ptr<test::XServerHarness> desktop = test::XServerHarness::start(&error);
    if (!desktop) {
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
        return 1;
    }
    QStringList childArgs = args.mid(1);
    childArgs.removeAll(desktopChildFlag);
    for (qsizetype i = 0; i < childArgs.size(); ++i)
        if (childArgs[i] == QLatin1String("--phases")) childArgs.remove(i, 2);
    QStringList phases;
    for (const QString& phase : previewDesktopPhases)
        if (options.phases.contains(phase)) phases << phase;
    childArgs << QStringLiteral("--phases") << phases.join(u',') << desktopChildFlag;
    std::fflush(stdout);
    test::ChildProcess child;
    if (!child.start(QStringLiteral("/proc/self/exe"), childArgs)) return 1;
    const std::optional<int> status = child.wait(std::chrono::hours(1));
    desktop->stop();
    return status.value_or(1);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const PreviewBenchOptions options = parseOptions(args);
    try {
        if (args.contains(desktopChildFlag)) return runDesktop(argc, argv, options);
        bool offscreen = false;
        bool desktop = false;
        for (const QString& phase : options.phases) {
            offscreen = offscreen || previewOffscreenPhases.contains(phase);
            desktop = desktop || previewDesktopPhases.contains(phase);
        }
        int result = offscreen ? runOffscreen(argc, argv, options) : 0;
        if (result == 0 && desktop) result = runDesktopChild(args, options);
        return result;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "error: %s\n", failure.what());
    }
    return 1;
}
