// A small copy made after a large high-entropy text, through the capture
// pipeline under a private X server (Xvfb + openbox, the desktop tests'
// harness): the X11 pasteboard, the monitor and the model's capture into a
// plain store in a scratch folder. Each repetition copies a 5 MiB base64 text
// of random bytes with `xclip -i`, then a small text 1.5 s later, and prints
// how long each took from its copy until the store lists it (p50, p95, max),
// and how long the large text took to be found by a search. --load N runs N
// busy processes beside it in the bench's own session (twice the cores: a
// machine loaded as a build loads it). First, the stages of one large text
// timed on their own: reading it as a string, normalising, hashing, the
// secrets check and masking, the store's write and the wait until a search
// finds it.
#include "BenchHistoryFolder.h"
#include "CaptureModel.h"
#include "ChildProcess.h"
#include "DesktopBench.h"
#include "DesktopTestSupport.h"
#include "X11Probe.h"
#include "support/HighEntropyText.h"

#include "Services/Search/SearchNormalization.h"
#include "Services/Search/SearchQuery.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Security/SensitiveContentDetector.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/ContentIdentity.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

using namespace std::chrono_literals;

struct Options {
    int repetitions = 10;
    qint64 bytes = 5 * 1024 * 1024;
    int gapMs = 1500;
    int load = 0;  // busy processes beside the bench
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: kavra_large_copy_bench [--repetitions N] [--mib M] [--gap-ms G] [--load N]\n");
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        bool ok = i + 1 < argc;
        const int value = ok ? QString::fromLocal8Bit(argv[i + 1]).toInt(&ok) : 0;
        if (!ok) usage();
        ++i;
        if (arg == QLatin1String("--repetitions") && value > 0)
            options.repetitions = value;
        else if (arg == QLatin1String("--mib") && value > 0)
            options.bytes = qint64(value) * 1024 * 1024;
        else if (arg == QLatin1String("--gap-ms") && value >= 0)
            options.gapMs = value;
        else if (arg == QLatin1String("--load") && value >= 0)
            options.load = value;
        else
            usage();
    }
    return options;
}

// Busy processes, forked before any thread exists, in the bench's own
// session: the scheduler shares the processor between sessions first, so a
// load in a session of its own barely slows the bench. Each dies with the
// bench.
class Load {
public:
    explicit Load(int processes) {
        if (processes <= 0) return;
        leader_ = ::fork();
        if (leader_ != 0) return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (int i = 1; i < processes; ++i) {
            if (::fork() == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // with the first of them
                break;
            }
        }
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
    }
    ~Load() {
        if (leader_ <= 0) return;
        ::kill(leader_, SIGKILL);
        ::waitpid(leader_, nullptr, 0);
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

private:
    pid_t leader_ = -1;
};

void pumpFor(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
}

SearchEventsPage searchFor(ClipStoring& store, const QString& query) {
    return store.searchEventsPage(buildSearchQueryPlan(query, SearchExperienceMode::rich), std::nullopt, 5,
                                  ClipSortMode::lastActivity, ClipFilterMode::all, nullptr);
}

double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Each stage of one large text on its own, on this thread.
void measureStages(const Options& options, const QDir& root, const std::shared_ptr<EncryptionManaging>& vault) {
    const QByteArray bytes = test::highEntropyText("kavra-stages", options.bytes, 7);
    QElapsedTimer timer;
    timer.start();
    const QString text = QString::fromUtf8(bytes);
    figure(QStringLiteral("stage_decode_ms"), msSince(timer), "ms");
    timer.restart();
    const QString normalized = normalizeForSearch(text);
    figure(QStringLiteral("stage_normalize_ms"), msSince(timer), "ms");
    timer.restart();
    ContentIdentity::hashForContent(text, std::nullopt, false);
    ContentIdentity::legacyHashesForContent(text, std::nullopt, false);
    figure(QStringLiteral("stage_hash_ms"), msSince(timer), "ms");
    timer.restart();
    const bool sensitive = SensitiveContentDetector::containsSensitiveData(text);
    figure(QStringLiteral("stage_detect_ms"), msSince(timer), "ms");
    timer.restart();
    if (sensitive) SensitiveContentDetector::maskSensitiveData(text);
    figure(QStringLiteral("stage_mask_ms"), msSince(timer), "ms");

    const QString folder = root.filePath(QStringLiteral("stages"));
    auto store = std::make_shared<ClipStore>(folder + QStringLiteral("/kavra.db"), folder + QStringLiteral("/blobs"),
                                             vault);
    const AllowStoreCallOnThisThread bench;
    timer.restart();
    const RecordCopyResult recorded =
        store->recordCopy({.kind = ClipKind::textOnly, .text = text, .createdAt = QDateTime::currentMSecsSinceEpoch()});
    figure(QStringLiteral("stage_record_ms"), msSince(timer), "ms");
    timer.restart();
    check(store->fetchEvent(recorded.eventId).has_value(), "the large text is listed");
    figure(QStringLiteral("stage_fetch_event_ms"), msSince(timer), "ms");
    // A term from its middle, found once its words are indexed.
    const QString needle = QLatin1Char('"') + text.mid(text.size() / 2, 12) + QLatin1Char('"');
    while (searchFor(*store, needle).items.isEmpty()) {
        check(timer.elapsed() < 600'000, "the large text is found by a search");
        std::this_thread::sleep_for(5ms);
    }
    figure(QStringLiteral("stage_until_found_ms"), msSince(timer), "ms");
}

// When each awaited text first showed among the newest copies, polled from a
// thread of its own as the lists read them.
class RecordedWatch {
public:
    explicit RecordedWatch(std::shared_ptr<ClipStoring> store) : store_(std::move(store)), thread_([this] { poll(); }) {}
    ~RecordedWatch() {
        stop_ = true;
        thread_.join();
    }
    RecordedWatch(const RecordedWatch&) = delete;
    RecordedWatch& operator=(const RecordedWatch&) = delete;

    // Starts watching for a copy whose title starts with `prefix`.
    void await(const QString& prefix) {
        const std::lock_guard lock(mutex_);
        awaited_.push_back({prefix, std::nullopt, {}});
    }
    // When it showed (ms since 1970).
    std::optional<qint64> seenAt(const QString& prefix) {
        const std::lock_guard lock(mutex_);
        for (const Awaited& a : awaited_)
            if (a.prefix == prefix) return a.seenAt;
        return std::nullopt;
    }
    // The titles listed when it showed, newest first.
    QStringList listedWith(const QString& prefix) {
        const std::lock_guard lock(mutex_);
        for (const Awaited& a : awaited_)
            if (a.prefix == prefix) return a.listed;
        return {};
    }

private:
    struct Awaited {
        QString prefix;
        std::optional<qint64> seenAt;
        QStringList listed;
    };
    void poll() {
        while (!stop_) {
            QList<ClipListItem> rows;
            try {
                rows = store_->fetchRecentEvents(4, 0, ClipSortMode::lastCopy, ClipFilterMode::all);
            } catch (const std::exception&) {
            }
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            {
                const std::lock_guard lock(mutex_);
                for (Awaited& a : awaited_) {
                    if (a.seenAt) continue;
                    for (const ClipListItem& row : rows) {
                        if (!row.displayTitle.startsWith(a.prefix)) continue;
                        a.seenAt = now;
                        for (const ClipListItem& r : rows) a.listed.append(r.displayTitle.left(40));
                    }
                }
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    std::shared_ptr<ClipStoring> store_;
    std::mutex mutex_;
    std::vector<Awaited> awaited_;
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last
};

std::uint32_t awaitNewOwner(std::uint32_t previous) {
    std::uint32_t owner = previous;
    const auto until = std::chrono::steady_clock::now() + 30s;
    while ((owner = kavra::test::clipboardOwner()) == previous && std::chrono::steady_clock::now() < until)
        pumpFor(1ms);
    check(owner != previous, "xclip took the clipboard");
    return owner;
}

int run(const Options& options) {
    QTemporaryDir scratch(QDir::temp().filePath(QStringLiteral("kavra-large-copy-XXXXXX")));
    check(scratch.isValid(), "the bench folder can be made");
    const QDir root(scratch.path());
    const auto vault = prepareCaptureFolder(root);
    measureStages(options, root, vault);

    CaptureModel capture(vault);
    std::unique_ptr<AppModel>& model = capture.model;
    pumpFor(300ms);

    std::vector<double> smallLatencies;
    std::vector<double> largeLatencies;
    std::vector<double> foundLatencies;
    int orderErrors = 0;
    {
        RecordedWatch watch(model->store());
        for (int r = 0; r < options.repetitions; ++r) {
            const QString largeName = QStringLiteral("kavra-large-%1").arg(r);
            const QString smallName = QStringLiteral("kavra-small-%1").arg(r);
            const QByteArray large = test::highEntropyText(largeName.toUtf8(), options.bytes, 100 + r);
            const QString path = root.filePath(QStringLiteral("large-%1").arg(r));
            {
                QFile file(path);
                check(file.open(QIODevice::WriteOnly) && file.write(large) == large.size(), "the text is written");
            }
            watch.await(largeName);
            watch.await(smallName);
            kavra::test::ChildProcess largeCopy;
            const std::uint32_t before = kavra::test::clipboardOwner();
            check(largeCopy.start(QStringLiteral("xclip"),
                                  {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                   QStringLiteral("-i"), path}),
                  "xclip starts");
            const std::uint32_t largeOwner = awaitNewOwner(before);
            const qint64 largeAt = QDateTime::currentMSecsSinceEpoch();
            pumpFor(std::chrono::milliseconds(options.gapMs));
            kavra::test::ChildProcess smallCopy;
            check(smallCopy.startWithOpenInput(QStringLiteral("xclip"),
                                               {QStringLiteral("-selection"), QStringLiteral("clipboard")}),
                  "xclip starts");
            check(smallCopy.finishInput(smallName.toUtf8()), "xclip takes the text");
            awaitNewOwner(largeOwner);
            const qint64 smallAt = QDateTime::currentMSecsSinceEpoch();
            const auto until = std::chrono::steady_clock::now() + 120s;
            while ((!watch.seenAt(largeName) || !watch.seenAt(smallName)) && std::chrono::steady_clock::now() < until)
                pumpFor(5ms);
            const std::optional<qint64> largeSeen = watch.seenAt(largeName);
            const std::optional<qint64> smallSeen = watch.seenAt(smallName);
            check(largeSeen && smallSeen, "both copies are recorded within two minutes");
            smallLatencies.push_back(double(*smallSeen - smallAt));
            largeLatencies.push_back(double(*largeSeen - largeAt));
            // In order: the small copy is listed above the large one.
            const QStringList listed = watch.listedWith(smallName);
            const qsizetype smallIndex = listed.indexOf(smallName);
            const auto largeIndex = std::find_if(listed.begin(), listed.end(),
                                                 [&](const QString& t) { return t.startsWith(largeName); });
            if (smallIndex != 0 || largeIndex == listed.end()) ++orderErrors;
            std::printf("repetition %d: small %lld ms, large %lld ms\n", r, static_cast<long long>(*smallSeen - smallAt),
                        static_cast<long long>(*largeSeen - largeAt));
            std::fflush(stdout);

            // Found by its words once indexed.
            const QString needle =
                QLatin1Char('"') + QString::fromLatin1(large.mid(large.size() / 2, 12)) + QLatin1Char('"');
            QElapsedTimer found;
            found.start();
            for (;;) {
                const AllowStoreCallOnThisThread bench;
                if (!searchFor(*model->store(), needle).items.isEmpty()) break;
                check(found.elapsed() < 600'000, "the large text is found by a search");
                pumpFor(20ms);
            }
            foundLatencies.push_back(double(QDateTime::currentMSecsSinceEpoch() - largeAt));
            smallCopy.stop(0ms);
            largeCopy.stop(0ms);
            QFile::remove(path);
        }
    }
    figure(QStringLiteral("small_after_large_recorded_p50"), percentile(smallLatencies, 0.5), "ms");
    figure(QStringLiteral("small_after_large_recorded_p95"), percentile(smallLatencies, 0.95), "ms");
    figure(QStringLiteral("small_after_large_recorded_max"), percentile(smallLatencies, 1), "ms");
    figure(QStringLiteral("large_recorded_p95"), percentile(largeLatencies, 0.95), "ms");
    figure(QStringLiteral("large_found_by_search_p95"), percentile(foundLatencies, 0.95), "ms");
    figure(QStringLiteral("order_errors"), orderErrors, "");

    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    AppModel::setAppSupportOverride(std::nullopt);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    const Load load(options.load);
    return runOnDesktop(argc, argv, [&options](const QString&) { return run(options); });
}
