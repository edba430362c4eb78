// The capture pipeline end to end under a private X server: the X11
// pasteboard, the monitor with its live timing and the model's capture into a
// plain store in a scratch folder. N distinct texts are copied with xclip, a
// new process per copy, at gaps of 10, 20, 50 and 100 ms; prints what share
// was recorded (the lowest of the runs), latencies, duplicates, order errors
// and the main thread's time for an 8 MiB text under masking. Then 50 rounds
// of a text copied 0.2 s after a 20 MB image was offered by INCR: how many of
// the texts were recorded; and how many of 1,000 texts one owner offers 1 ms
// apart are recorded, under UTF8_STRING alone and under both UTF-8 names.
// With --app the copies go to the real application instead, its history read
// from the file.
#include "BenchHistoryFolder.h"
#include "CaptureModel.h"
#include "ChildProcess.h"
#include "DesktopBench.h"
#include "DesktopTestSupport.h"
#include "KavraAppRun.h"
#include "StoredHistory.h"
#include "TextPageImage.h"

#include "Platform/Linux/TextRecognitionProcess.h"
#include "Services/Storage/ClipStoring.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

struct Options {
    int copies = 200;
    int runs = 3;
    QList<int> gaps{10, 20, 50, 100};
    // Into the real application (an automated run), its history read from
    // the file, instead of the pipeline in this process.
    bool app = false;
    // Ten 4000×3000 text pages captured first, so that the batches run while
    // they are being recognised.
    bool ocrLoad = false;
};

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_capture_bench [--copies N] [--runs R] [--gaps 10,20,50,100] [--app] [--ocr-load]\n");
    std::exit(2);
}

Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = i + 1 < args.size();
        if (args[i] == QLatin1String("--app")) {
            options.app = true;
            continue;
        }
        if (args[i] == QLatin1String("--ocr-load")) {
            options.ocrLoad = true;
            continue;
        }
        if (ok && args[i] == QLatin1String("--copies"))
            options.copies = args[++i].toInt(&ok);
        else if (ok && args[i] == QLatin1String("--runs"))
            options.runs = args[++i].toInt(&ok);
        else if (ok && args[i] == QLatin1String("--gaps")) {
            options.gaps.clear();
            for (const QString& gap : args[++i].split(u',')) options.gaps << gap.toInt(&ok);
        } else
            ok = false;
        if (!ok || options.copies < 1 || options.runs < 1) usage();
    }
    return options;
}

void pumpFor(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A recorded copy of the batch: its text and when it was recorded.
struct BatchRow {
    QString text;
    qint64 eventTime = 0;  // ms since 1970
};
// The recorded copies whose text starts with the prefix, oldest first (at
// most `limit` of the newest looked at).
using BatchRows = std::function<QList<BatchRow>(const QString& prefix, int limit)>;

BatchRows modelRows(AppModel& model) {
    return [&model](const QString& prefix, int limit) {
        const AllowStoreCallOnThisThread bench;
        QList<BatchRow> rows;
        for (const ClipListItem& row :
             model.store()->fetchRecentEvents(limit, 0, ClipSortMode::lastCopy, ClipFilterMode::all))
            if (row.displayTitle.startsWith(prefix)) rows.prepend({row.displayTitle, row.eventTime});
        return rows;
    };
}

BatchRows fileRows(const kavra::test::StoredHistory& history) {
    return [&history](const QString& prefix, int) {
        QList<BatchRow> rows;
        const QByteArray start = prefix.toUtf8();
        for (const kavra::test::StoredEvent& event : history.events().value_or(QList<kavra::test::StoredEvent>()))
            if (event.type == 0 && event.text.startsWith(start))
                rows.append({QString::fromUtf8(event.text), event.time});
        return rows;
    };
}

struct RunResult {
    double ratio = 0;
    int duplicates = 0;
    int orderErrors = 0;
    std::vector<double> latencies;
};

// Whether the process waits in a read of its standard input.
bool readsItsInput(pid_t pid) {
    QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!syscall.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> fields = syscall.readAll().split(' ');
    return fields.size() > 1 && fields[0] == "0" && fields[1] == "0x0";
}

// The clipboard's owner window, as the X server has it now.
class ClipboardOwnerProbe {
public:
    ClipboardOwnerProbe() : connection_(xcb_connect(nullptr, nullptr)) {
        const char name[] = "CLIPBOARD";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        if (reply) atom_ = reply->atom;
        std::free(reply);
    }
    ~ClipboardOwnerProbe() { xcb_disconnect(connection_); }
    ClipboardOwnerProbe(const ClipboardOwnerProbe&) = delete;
    ClipboardOwnerProbe& operator=(const ClipboardOwnerProbe&) = delete;

    xcb_window_t owner() const {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom_), nullptr);
        const xcb_window_t window = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return window;
    }

private:
    xcb_connection_t* connection_;
    xcb_atom_t atom_ = XCB_NONE;
};

// Counts the recognitions running and finished around the application's
// recognizer (its own executable as the worker process).
class CountingRecognizer final : public TextRecognizer {
public:
    std::optional<QString> recognizeText(const QByteArray& imageData,
                                         const RecognitionCancellation& cancellation) override {
        ++running;
        std::optional<QString> text = inner_.recognizeText(imageData, cancellation);
        --running;
        ++finished;
        return text;
    }

    std::atomic<int> running{0};
    std::atomic<int> finished{0};

private:
    TextRecognitionProcess inner_{
        {.program = QStringLiteral(KAVRA_APP_PATH), .arguments = {QString::fromLatin1(kTextRecognitionWorkerSwitch)}}};
};

RunResult runBatch(const BatchRows& batchRows, const QString& prefix, int copies, int gapMs) {
    // Each copy is its own xclip process, started ahead of its turn with its
    // input left open: xclip connects to the display, then reads its input
    // and takes the clipboard at once when the input ends. Started at its
    // turn, a process's start-up (hundreds of milliseconds on a busy
    // machine, and uneven) would decide when it copies, and copies due
    // 100 ms apart would take the clipboard from each other within a
    // millisecond, faster than any client could read them. A copy whose
    // process is not ready yet waits, and the ones after it keep the gap.
    constexpr int ahead = 16;
    const auto gap = std::chrono::milliseconds(gapMs);
    std::vector<qint64> startedAt(copies);
    std::vector<kavra::test::ChildProcess> processes(copies);
    int launched = 0;
    auto due = std::chrono::steady_clock::now();
    // A copy is let go only once the one before it owns the clipboard: an
    // xclip scheduled late would otherwise take it after its successor, and
    // the server's order (which any reader sees) would not be the batch's.
    const ClipboardOwnerProbe probe;
    xcb_window_t previousOwner = probe.owner();
    for (int i = 0; i < copies; ++i) {
        if (i > 0) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            xcb_window_t owner = probe.owner();
            while (owner == previousOwner && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                owner = probe.owner();
            }
            previousOwner = owner;
        }
        for (;;) {
            for (; launched < copies && launched < i + ahead; ++launched)
                processes[launched].startWithOpenInput(QStringLiteral("xclip"),
                                                       {QStringLiteral("-selection"), QStringLiteral("clipboard")});
            const auto now = std::chrono::steady_clock::now();
            if (now >= due && readsItsInput(processes[i].pid())) break;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        startedAt[i] = QDateTime::currentMSecsSinceEpoch();
        processes[i].finishInput((prefix + QString::number(i)).toUtf8());
        due = std::max(due + gap, std::chrono::steady_clock::now() + gap - std::chrono::milliseconds(1));
    }
    // Until nothing new arrives for a second.
    qsizetype seen = -1;
    for (int quiet = 0; quiet < 4;) {
        pumpFor(std::chrono::milliseconds(250));
        const qsizetype now = batchRows(prefix, copies * 3).size();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }
    RunResult result;
    QHash<int, int> counts;
    int lastIndex = -1;
    for (const BatchRow& row : batchRows(prefix, copies * 3)) {
        const int index = row.text.mid(prefix.size()).toInt();
        if (++counts[index] > 1) ++result.duplicates;
        if (index < lastIndex) ++result.orderErrors;
        lastIndex = index;
        if (index >= 0 && index < copies) result.latencies.push_back(double(row.eventTime - startedAt[index]));
    }
    result.ratio = double(counts.size()) / copies;
    for (auto& process : processes) process.stop(std::chrono::milliseconds(0));
    return result;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

void measureCaptures(const Options& options, const BatchRows& batchRows);
void measureCopiesDuringTransfers(const BatchRows& batchRows);
void measureOwnerBursts(const BatchRows& batchRows);

int run(const Options& options) {
    QTemporaryDir scratch(QDir::temp().filePath(QStringLiteral("kavra-capture-XXXXXX")));
    check(scratch.isValid(), "the bench folder can be made");
    const QDir root(scratch.path());
    const auto vault = prepareCaptureFolder(root);
    const auto recognizer = std::make_shared<CountingRecognizer>();
    CaptureModel capture(vault, recognizer);
    std::unique_ptr<AppModel>& model = capture.model;
    pumpFor(std::chrono::milliseconds(300));

    if (options.ocrLoad) {
        // Captured like copies, then the batches while they are recognised.
        for (int i = 0; i < 10; ++i) {
            ClipboardPayload payload;
            payload.imageData = encodedImage(
                textPageImage({4000, 3000}, 40,
                              QStringLiteral("Page %1: the shipment of invoice 2023/0042 left today.").arg(i)),
                "png");
            payload.pasteboardChangeCount = 2'000'000 + i;
            model->ingestClipboardPayload(payload, {});
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (recognizer->running == 0 && recognizer->finished == 0 && std::chrono::steady_clock::now() < until)
            pumpFor(std::chrono::milliseconds(20));
        check(recognizer->running > 0, "the images are being recognised");
        measureCaptures(options, modelRows(*model));
        figure(QStringLiteral("ocr_images_finished_during_batches"), recognizer->finished, "");
        figure(QStringLiteral("ocr_running_at_end"), recognizer->running, "");
    } else {
        measureCaptures(options, modelRows(*model));
    }
    measureCopiesDuringTransfers(modelRows(*model));
    measureOwnerBursts(modelRows(*model));

    // The main thread's share of one capture of an 8 MiB text under masking.
    model->setSensitiveHandling(SensitiveContentHandling::mask);
    double ingestMax = 0;
    const QString large = QString(8 * 1024 * 1024 - 64, u'x') + QStringLiteral(" password=hunter2hunter2");
    for (int i = 0; i < 3; ++i) {
        ClipboardPayload payload;
        payload.text = large + QString::number(i);
        payload.pasteboardChangeCount = 1'000'000 + i;
        QElapsedTimer timer;
        timer.start();
        model->ingestClipboardPayload(payload, {});
        ingestMax = std::max(ingestMax, timer.nsecsElapsed() / 1e6);
        pumpFor(std::chrono::milliseconds(50));
    }
    figure(QStringLiteral("ingest_main_ms"), ingestMax, "ms");

    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    AppModel::setAppSupportOverride(std::nullopt);
    return 0;
}

// The same batches into the real application.
int runApp(const Options& options) {
    kavra::test::KavraAppRun app({.name = QStringLiteral("capture-bench")});
    QString error;
    check(app.start(kavra::test::KavraAppRun::Wait::forCapture, &error), qPrintable(error));
    const kavra::test::StoredHistory history(app.databasePath());
    measureCaptures(options, fileRows(history));
    measureCopiesDuringTransfers(fileRows(history));
    measureOwnerBursts(fileRows(history));
    check(app.quit() == 0, "the application quits");
    return 0;
}

void measureCaptures(const Options& options, const BatchRows& batchRows) {
    std::vector<double> latencies100;
    std::vector<double> allLatencies;
    int duplicates = 0;
    int orderErrors = 0;
    for (const int gap : options.gaps) {
        double lowest = 1;
        for (int r = 0; r < options.runs; ++r) {
            const QString prefix = QStringLiteral("kavra-capture-%1-%2-").arg(gap).arg(r);
            const RunResult result = runBatch(batchRows, prefix, options.copies, gap);
            lowest = std::min(lowest, result.ratio);
            duplicates += result.duplicates;
            orderErrors += result.orderErrors;
            allLatencies.insert(allLatencies.end(), result.latencies.begin(), result.latencies.end());
            if (gap == 100) latencies100.insert(latencies100.end(), result.latencies.begin(), result.latencies.end());
        }
        figure(QStringLiteral("capture_ratio.%1").arg(gap), lowest, "");
    }
    const std::vector<double>& latencies = latencies100.empty() ? allLatencies : latencies100;
    figure(QStringLiteral("capture_latency_p50"), percentile(latencies, 0.5), "ms");
    figure(QStringLiteral("capture_latency_p95"), percentile(latencies, 0.95), "ms");
    figure(QStringLiteral("capture_duplicates"), duplicates, "");
    figure(QStringLiteral("capture_order_errors"), orderErrors, "");
}

// Rounds of a toolkit-like owner offering a 20 MB PNG by INCR (it answers
// the early conversions and goes on serving after it lost the clipboard),
// with a text copied by xclip 0.2 s after it took the clipboard. Its 80
// chunks go out 10 ms apart, so that the transfer still runs at the copy.
void measureCopiesDuringTransfers(const BatchRows& batchRows) {
    constexpr int rounds = 50;
    int recorded = 0;
    std::vector<double> latencies;
    for (int round = 0; round < rounds; ++round) {
        kavra::test::ChildProcess owner =
            kavra::test::startClipboardOwner({QStringLiteral("--serve-after-loss"), QStringLiteral("--chunk-delay-ms"),
                                              QStringLiteral("10"), QStringLiteral("image/png=fill:20971520")});
        check(owner.isRunning(), "the INCR owner holds the clipboard");
        pumpFor(std::chrono::milliseconds(200));
        const QString text = QStringLiteral("kavra-during-transfer-%1").arg(round);
        const qint64 copiedAt = QDateTime::currentMSecsSinceEpoch();
        check(kavra::test::xclipCopy(text.toUtf8()), "xclip copies");
        // Recorded within 10 s, or lost.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::optional<BatchRow> row;
        while (!row && std::chrono::steady_clock::now() < until) {
            pumpFor(std::chrono::milliseconds(20));
            for (const BatchRow& candidate : batchRows(text, 10))
                if (candidate.text == text) row = candidate;
        }
        if (row) {
            ++recorded;
            latencies.push_back(double(row->eventTime - copiedAt));
        }
        owner.stop(std::chrono::milliseconds(0));
    }
    figure(QStringLiteral("copy_during_transfer_recorded_of_50"), recorded, "");
    figure(QStringLiteral("copy_during_transfer_latency_p50"), percentile(latencies, 0.5), "ms");
    figure(QStringLiteral("copy_during_transfer_latency_max"), percentile(latencies, 1), "ms");
}

// One owner taking the clipboard 1,000 times 1 ms apart, each time with a
// text of its own: offered under UTF8_STRING alone (as xclip does), and
// under both UTF-8 names (as toolkits do). How many were recorded.
void measureOwnerBursts(const BatchRows& batchRows) {
    constexpr int takes = 1000;
    const QList<std::pair<QString, QStringList>> phases{
        {QStringLiteral("utf8_only"), {QStringLiteral("UTF8_STRING")}},
        {QStringLiteral("toolkit"), {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING")}},
    };
    for (const auto& [name, targets] : phases) {
        const QString prefix = QStringLiteral("kavra-burst-%1-%2").arg(name).arg(QDateTime::currentMSecsSinceEpoch());
        QStringList arguments{QStringLiteral("--burst"), QString::number(takes), QStringLiteral("--burst-gap-ms"),
                              QStringLiteral("1")};
        for (const QString& target : targets) arguments << target + QStringLiteral("=text:") + prefix;
        kavra::test::ChildProcess owner = kavra::test::startClipboardOwner(arguments);
        check(owner.isRunning(), "the burst owner holds the clipboard");
        // Until nothing new arrives for a second.
        qsizetype seen = -1;
        for (int quiet = 0; quiet < 4;) {
            pumpFor(std::chrono::milliseconds(250));
            const qsizetype now = batchRows(prefix, takes * 2).size();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
        QSet<QString> recorded;
        for (const BatchRow& row : batchRows(prefix, takes * 2)) recorded.insert(row.text);
        figure(QStringLiteral("owner_burst_recorded_of_1000.%1").arg(name), recorded.size(), "");
        owner.stop(std::chrono::milliseconds(0));
    }
}

}  // namespace

int main(int argc, char** argv) {
    return runOnDesktop(argc, argv, [](const QString&) {
        const Options options = parseOptions(QCoreApplication::arguments());
        return options.app ? runApp(options) : run(options);
    });
}
