// The capture pipeline end to end on a Wayland desktop: a headless sway as
// the compositor (its user unprivileged, as the Wayland desktop tests start
// it), the Wayland pasteboard through data control and the activated
// toplevel's workspace, the monitor with its live timing and the model's
// capture into a plain store in a scratch folder (its own windows, none here,
// would be on the private X server). Prints:
//  - what share of N texts copied with wl-copy 20 ms apart was recorded (the
//    lowest of the runs), duplicates and order errors;
//  - copy → recorded p50/p95 of texts copied 100 ms apart, from the end of
//    wl-copy's input (its own start-up is before it);
//  - a small copy made 1.5 s after a 5 MiB base64 text: its time until
//    recorded (p50, p95, max).
// --load runs `stress-ng --cpu <twice the cores>` beside it, started in the
// bench's own session.
#include "BenchHistoryFolder.h"
#include "CaptureModel.h"
#include "ChildProcess.h"
#include "DesktopBench.h"
#include "SwaySession.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/Linux/Wayland/WaylandConnection.h"
#include "Platform/Linux/Wayland/WaylandDataControl.h"
#include "Platform/Linux/Wayland/WaylandPasteboard.h"
#include "Platform/Linux/Wayland/WaylandWorkspace.h"
#include "Platform/Linux/X11/X11Workspace.h"
#include "Services/Storage/ClipStoring.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

using namespace std::chrono_literals;

struct Options {
    int copies = 300;
    int runs = 3;
    int latencyCopies = 100;
    int repetitions = 10;
    bool load = false;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_wayland_capture_bench [--copies N] [--runs R] [--latency-copies N] "
                 "[--repetitions N] [--load]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--load")) {
            options.load = true;
            continue;
        }
        bool ok = i + 1 < args.size();
        const int value = ok ? args[i + 1].toInt(&ok) : 0;
        if (!ok || value < 1) usage();
        if (args[i] == QLatin1String("--copies"))
            options.copies = value;
        else if (args[i] == QLatin1String("--runs"))
            options.runs = value;
        else if (args[i] == QLatin1String("--latency-copies"))
            options.latencyCopies = value;
        else if (args[i] == QLatin1String("--repetitions"))
            options.repetitions = value;
        else
            usage();
        ++i;
    }
    return options;
}

void pumpFor(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

struct Row {
    QString text;
    qint64 eventTime = 0;  // ms since 1970
};

// The recorded copies whose title starts with `prefix`, oldest first.
QList<Row> rowsOf(AppModel& model, const QString& prefix, int limit) {
    const AllowStoreCallOnThisThread bench;
    QList<Row> rows;
    for (const ClipListItem& row :
         model.store()->fetchRecentEvents(limit, 0, ClipSortMode::lastCopy, ClipFilterMode::all))
        if (row.displayTitle.startsWith(prefix)) rows.prepend({row.displayTitle, row.eventTime});
    return rows;
}

// Until nothing new arrives for a second.
void settle(AppModel& model, const QString& prefix, int limit) {
    qsizetype seen = -1;
    for (int quiet = 0; quiet < 4;) {
        pumpFor(250ms);
        const qsizetype now = rowsOf(model, prefix, limit).size();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }
}

// Counts the compositor's selection changes on a data-control connection of
// its own, reading nothing: a copy is let go only once the one before it
// is the clipboard, so that the compositor's order (which any reader sees)
// is the batch's, whatever each wl-copy's start-up takes.
class SelectionProbe {
public:
    explicit SelectionProbe(const QString& socket) : connection_(socket) {
        check(connection_.probe(), "the probe connects to the compositor");
        control_ = DataControl::create(
            connection_,
            {.onSelection = [this](std::unique_ptr<DataControlOffer>) { ++changes; }, .onFinished = [] {}});
        check(control_ != nullptr, "the probe gets a data-control device");
        connection_.start([](const QString&) {});
    }
    ~SelectionProbe() {
        connection_.stop();
        control_.reset();
    }
    std::atomic<int> changes{0};

private:
    WaylandConnection connection_;
    std::unique_ptr<DataControl> control_;
};

struct Batch {
    double ratio = 0;
    int duplicates = 0;
    int orderErrors = 0;
    std::vector<double> latencies;
};

// `copies` texts, each its own wl-copy started ahead of its turn with its
// input left open and let go `gapMs` after the one before, once that one
// is the clipboard.
Batch copyBatch(test::SwaySession& sway, SelectionProbe& probe, AppModel& model, const QString& prefix, int copies,
                int gapMs) {
    constexpr int ahead = 16;
    std::vector<test::ChildProcess> processes(copies);
    std::vector<qint64> startedAt(copies);
    int launched = 0;
    auto due = std::chrono::steady_clock::now();
    int seen = probe.changes.load();
    for (int i = 0; i < copies; ++i) {
        for (; launched < copies && launched < i + ahead; ++launched)
            sway.startClientWithOpenInput(processes[launched], QStringLiteral("wl-copy"),
                                          {QStringLiteral("--foreground")});
        if (i > 0) {
            const auto limit = std::chrono::steady_clock::now() + 1s;
            while (probe.changes.load() == seen && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(100us);
            seen = probe.changes.load();
        }
        while (std::chrono::steady_clock::now() < due) pumpFor(1ms);
        startedAt[i] = QDateTime::currentMSecsSinceEpoch();
        processes[i].finishInput((prefix + QString::number(i)).toUtf8());
        due = std::max(due + std::chrono::milliseconds(gapMs),
                       std::chrono::steady_clock::now() + std::chrono::milliseconds(gapMs) - 1ms);
    }
    settle(model, prefix, copies * 3);
    Batch batch;
    QHash<int, int> counts;
    int last = -1;
    for (const Row& row : rowsOf(model, prefix, copies * 3)) {
        const int index = row.text.mid(prefix.size()).toInt();
        if (++counts[index] > 1) ++batch.duplicates;
        if (index < last) ++batch.orderErrors;
        last = index;
        if (index >= 0 && index < copies) batch.latencies.push_back(double(row.eventTime - startedAt[index]));
    }
    batch.ratio = double(counts.size()) / copies;
    for (auto& process : processes) process.stop(0ms);
    return batch;
}

// `name`, a newline, then base64 of random bytes up to `bytes` in all.
QByteArray highEntropyText(const QByteArray& name, qint64 bytes, quint32 seed) {
    QByteArray random(bytes * 3 / 4 + 3, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / qsizetype(sizeof(quint32)));
    return (name + '\n' + random.toBase64()).left(bytes);
}

int run(const Options& options) {
    QString error;
    std::unique_ptr<test::SwaySession> sway = test::SwaySession::start(&error);
    check(sway != nullptr, qPrintable(error));
    std::unique_ptr<test::ChildProcess> stress;
    if (options.load) {
        stress = std::make_unique<test::ChildProcess>();
        const int cpus = 2 * QThread::idealThreadCount();
        check(stress->start(QStringLiteral("stress-ng"),
                            {QStringLiteral("--cpu"), QString::number(cpus), QStringLiteral("--timeout"),
                             QStringLiteral("3600s"), QStringLiteral("--quiet")}),
              "stress-ng starts (Debian package stress-ng)");
        figure(QStringLiteral("load_cpu_workers"), cpus, "");
    }
    QTemporaryDir scratch(QDir::temp().filePath(QStringLiteral("kavra-wayland-capture-XXXXXX")));
    check(scratch.isValid(), "the bench folder can be made");
    const auto vault = prepareCaptureFolder(QDir(scratch.path()));
    std::shared_ptr<Pasteboard> pasteboard = WaylandPasteboard::connect({}, sway->waylandDisplay());
    check(pasteboard != nullptr, "the compositor offers data control");
    auto entries = std::make_shared<DesktopEntryIndex>(DesktopEntryAppIconProvider::defaultDataDirs());
    auto icons = std::make_shared<const DesktopEntryAppIconProvider>();
    auto workspace = std::make_shared<WaylandWorkspace>(std::make_shared<X11Workspace>(entries, icons), entries, icons,
                                                        sway->waylandDisplay());
    CaptureModel capture(vault, {}, pasteboard, workspace);
    SelectionProbe probe(sway->waylandDisplay());
    AppModel& model = *capture.model;
    pumpFor(300ms);

    double lowest = 1;
    int duplicates = 0, orderErrors = 0;
    for (int r = 0; r < options.runs; ++r) {
        const Batch batch =
            copyBatch(*sway, probe, model, QStringLiteral("kavra-wl-20-%1-").arg(r), options.copies, 20);
        lowest = std::min(lowest, batch.ratio);
        duplicates += batch.duplicates;
        orderErrors += batch.orderErrors;
    }
    figure(QStringLiteral("wayland_capture_ratio.20"), lowest, "");
    figure(QStringLiteral("wayland_capture_duplicates"), duplicates, "");
    figure(QStringLiteral("wayland_capture_order_errors"), orderErrors, "");

    const Batch paced = copyBatch(*sway, probe, model, QStringLiteral("kavra-wl-100-"), options.latencyCopies, 100);
    figure(QStringLiteral("wayland_capture_ratio.100"), paced.ratio, "");
    figure(QStringLiteral("wayland_capture_latency_p50"), percentile(paced.latencies, 0.5), "ms");
    figure(QStringLiteral("wayland_capture_latency_p95"), percentile(paced.latencies, 0.95), "ms");

    std::vector<double> smallAfterLarge;
    for (int i = 0; i < options.repetitions; ++i) {
        const QByteArray large = highEntropyText("kavra-wl-large-" + QByteArray::number(i), 5 * 1024 * 1024, i + 1);
        check(sway->copy(large), "wl-copy takes the large text");
        pumpFor(1500ms);
        const QString small = QStringLiteral("kavra-wl-small-%1").arg(i);
        const qint64 copiedAt = QDateTime::currentMSecsSinceEpoch();
        check(sway->copy(small.toUtf8()), "wl-copy takes the small text");
        const auto until = std::chrono::steady_clock::now() + 30s;
        std::optional<Row> row;
        while (!row && std::chrono::steady_clock::now() < until) {
            pumpFor(10ms);
            for (const Row& candidate : rowsOf(model, small, 5))
                if (candidate.text == small) row = candidate;
        }
        smallAfterLarge.push_back(row ? double(row->eventTime - copiedAt) : 30000.0);
    }
    figure(QStringLiteral("wayland_small_after_large_p50"), percentile(smallAfterLarge, 0.5), "ms");
    figure(QStringLiteral("wayland_small_after_large_p95"), percentile(smallAfterLarge, 0.95), "ms");
    figure(QStringLiteral("wayland_small_after_large_max"), percentile(smallAfterLarge, 1), "ms");

    capture.model.reset();
    QThreadPool::globalInstance()->waitForDone();
    AppModel::setAppSupportOverride(std::nullopt);
    if (stress) stress->stop(0ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return runOnDesktop(argc, argv, [](const QString&) { return run(parseOptions(QCoreApplication::arguments())); });
}
