// Timed driver of the clip store: builds a seeded synthetic history of N clips
// in a folder (or reuses the one left there with --keep) and prints one line
// per figure, "name value unit". Exits non-zero when a step fails or a result
// is plainly wrong, so a short run in CI keeps the driver honest.
#include "BenchHistoryFolder.h"
#include "StoreBenchHistory.h"

#include "Platform/Linux/FileSecretStore.h"
#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/UserDefaults.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace kavra;
using namespace kavra::bench;

namespace {

// The pages and record phases run by default. The prune, search and log phases need their own flag
// and must pass runs() too, so "--only search" without --search measures no search.
struct Options {
    HistoryOptions history;
    bool prune = false;
    bool search = false;
    bool log = false;
    // During the full-text cleanup after the prune, a copy every this many ms (0: none).
    int cleanupCopyEveryMs = 0;
    // Phases to run ("pages", "search", "record", "prune", "log"); empty runs all that are asked for.
    QStringList only;
    // Set in the process the driver starts for one first search after opening: the query's id.
    QString firstSearchOf;

    bool runs(const char* phase) const { return only.isEmpty() || only.contains(QLatin1String(phase)); }
};

// Exits with 2, so a wrong command line can be told from a step that failed, which ends in 1. It
// is also handed to parseHistoryOption as its way out.
[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_store_bench [--clips N] [--mode plain|encrypted] [--db-dir DIR] [--seed S] [--keep]\n"
                 "                         [--password P] [--prune] [--cleanup-copy-every MS] [--search] [--log]\n"
                 "                         [--only pages,search,record,prune,log]\n");
    std::exit(2);
}

// Options of the history are offered to parseHistoryOption first, and only what it declines is
// compared here. An argument nobody knows, or a value that does not parse, ends in usage().
Options parseOptions(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the argument after the current one and moves i onto it, so the loop does not read
        // the value as an option. An option that stands last without its value ends in usage().
        const auto value = [&]() -> QString {
            if (i + 1 >= args.size()) usage();
            return args[++i];
        };
        bool ok = true;
        if (parseHistoryOption(args, i, options.history, usage)) {
            continue;
        } else if (arg == QLatin1String("--prune")) {
            options.prune = true;
        } else if (arg == QLatin1String("--log")) {
            options.log = true;
        } else if (arg == QLatin1String("--cleanup-copy-every")) {
            options.cleanupCopyEveryMs = value().toInt(&ok);
        } else if (arg == QLatin1String("--search")) {
            options.search = true;
        } else if (arg == QLatin1String("--first-search-of")) {
            options.firstSearchOf = value();
        } else if (arg == QLatin1String("--only")) {
            options.only = value().split(QLatin1Char(','), Qt::SkipEmptyParts);
            // Each name is checked, and the "ok &&" keeps an earlier failure: "pages,foo,log" is
            // refused although its last name is known. Without the check a misspelt phase would
            // quietly run nothing.
            for (const QString& phase : options.only)
                ok = ok && QStringList{"pages", "search", "record", "prune", "log"}.contains(phase);
        } else {
            ok = false;
        }
        if (!ok) usage();
    }
    return options;
}

// --- Figures ---

void measureRecording(ClipStore& store, HistoryGenerator& generator) {
    const auto record = [&](const GeneratedCopy& copy) {
        return store.recordCopy({.kind = ClipKind::textOnly,
                                 .appBundle = copy.appBundle,
                                 .appName = copy.appName,
                                 .windowTitle = copy.windowTitle,
                                 .text = copy.text,
                                 .createdAt = copy.time});
    };
    constexpr int copies = 2000;
    std::vector<double> samples;
    samples.reserve(copies);
    const auto start = Clock::now();
    // The text is made before callStart, so the p99 holds the store's calls alone. The rate
    // divides by the time of the whole loop, making the texts included: 2000 copies in 4 s give
    // 500 clips/s.
    for (int i = 0; i < copies; ++i) {
        const GeneratedCopy copy = generator.freshTextCopy(200);
        const auto callStart = Clock::now();
        const RecordCopyResult result = record(copy);
        samples.push_back(msSince(callStart));
        check(result.inserted, "a fresh text makes a new content");
    }
    const double seconds = msSince(start) / 1000.0;
    figure(QStringLiteral("record_copy_rate"), copies / seconds, "clips/s");
    figure(QStringLiteral("record_copy_p99"), percentile(samples, 0.99), "ms");

    // Kept apart from the fresh copies because a repeated text takes the other path in the store:
    // it must find the content it already has, which the inserted flag confirms for each call.
    std::vector<double> duplicates;
    for (int i = 0; i < 300; ++i) {
        const GeneratedCopy copy = generator.repeatedTextCopy();
        const auto callStart = Clock::now();
        const RecordCopyResult result = record(copy);
        duplicates.push_back(msSince(callStart));
        check(!result.inserted, "a repeated text finds its content");
    }
    figure(QStringLiteral("duplicate_copy_p50"), percentile(duplicates, 0.5), "ms");
}

// The write-ahead log's size on disk under a burst of 10,000 copies, fifty
// of them texts of 1 to 2 MB, and once the store has been idle after it.
void measureLog(ClipStore& store, HistoryGenerator& generator, const BenchFolder& folder) {
    // SQLite keeps the write-ahead log next to the database under the same name with this suffix.
    // When the file does not exist its size reads as 0, so a removed log counts as an emptied one.
    const QString log = folder.db() + QStringLiteral("-wal");
    constexpr int copies = 10000;
    constexpr int largeEvery = copies / 50;
    qint64 largest = 0;
    const auto start = Clock::now();
    for (int i = 0; i < copies; ++i) {
        // One copy in 200 is large, in the middle of its group: i = 100 gives 1048576 bytes, i =
        // 300 gives 1048576 + 20971, and the last, i = 9900, gives 2076180, just under 2 MiB. The
        // sizes differ so that no two large texts are equally long. The product comes before the
        // division by 50; the other way round the integer division would make every step 0.
        const int bytes = i % largeEvery == largeEvery / 2 ? (1 << 20) + (i / largeEvery) * (1 << 20) / 50 : 200;
        const GeneratedCopy copy = generator.freshTextCopy(bytes);
        store.recordCopy({.kind = ClipKind::textOnly,
                          .appBundle = copy.appBundle,
                          .appName = copy.appName,
                          .windowTitle = copy.windowTitle,
                          .text = copy.text,
                          .createdAt = copy.time});
        // Read after each call returns, so a peak inside a call that is gone by its end does not
        // show. The QFileInfo is made anew each time because one object may keep the size it read
        // first.
        largest = std::max(largest, QFileInfo(log).size());
    }
    figure(QStringLiteral("log_burst_s"), msSince(start) / 1000.0, "s");
    figure(QStringLiteral("log_bytes_max"), static_cast<double>(largest), "bytes");
    figure(QStringLiteral("log_bytes_after_burst"), static_cast<double>(QFileInfo(log).size()), "bytes");
    const auto idle = Clock::now();
    // Makes no store calls while it waits, so what empties the log is the store's own idle work.
    // After 30 s it gives up: log_emptied_after_idle then reads about 30000 ms and log_bytes_idle
    // is above 0, so the two figures must be read together.
    while (QFileInfo(log).size() > 0 && msSince(idle) < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    figure(QStringLiteral("log_bytes_idle"), static_cast<double>(QFileInfo(log).size()), "bytes");
    figure(QStringLiteral("log_emptied_after_idle"), msSince(idle), "ms");
}

// Gives one p95 for each pair of sort and filter. A pair has up to ten starting points (the top,
// five fixed depths, four random ones) with up to eight pages from each, so at most 80 samples.
void measurePages(ClipStore& store, std::mt19937_64& random) {
    constexpr int pageSize = 30;
    for (ClipSortMode sort : allClipSortModes) {
        for (ClipFilterMode filter : allClipFilterModes) {
            // Cursors at spread depths, found through the offset form (not timed);
            // from each, a chain of keyset pages.
            const QList<ClipListItem> first = store.fetchRecentEvents(std::nullopt, pageSize, sort, filter);
            // This holds for every filter, so the history must contain at least one clip that each
            // filter lets through; a very small --clips may not be enough.
            check(!first.isEmpty(), "the first page has rows");
            std::vector<std::optional<SearchEventCursor>> starts{std::nullopt};
            // Depths beyond the end of the filtered list return no row and are left out, so a
            // small history is measured from fewer starts instead of failing.
            for (int depth : {100, 1000, 10000, 100000, 400000}) {
                const QList<ClipListItem> at = store.fetchRecentEvents(1, depth, sort, filter);
                if (!at.isEmpty()) starts.emplace_back(SearchEventCursor(at.front()));
            }
            for (int i = 0; i < 4; ++i) {
                // Depths from 0 to 4999, drawn from the generator that run() seeds from the
                // history's seed, so a second run with the same options asks for the same depths.
                const int depth = static_cast<int>(random() % 5000);
                const QList<ClipListItem> at = store.fetchRecentEvents(1, depth, sort, filter);
                if (!at.isEmpty()) starts.emplace_back(SearchEventCursor(at.front()));
            }
            std::vector<double> samples;
            for (const auto& start : starts) {
                std::optional<SearchEventCursor> cursor = start;
                for (int page = 0; page < 8; ++page) {
                    const auto callStart = Clock::now();
                    const QList<ClipListItem> rows = store.fetchRecentEvents(cursor, pageSize, sort, filter);
                    samples.push_back(msSince(callStart));
                    // A short page is the end of the list. Leaving here also keeps rows.back()
                    // away from an empty list, which comes up when the previous page ended exactly
                    // on the last row.
                    if (rows.size() < pageSize) break;
                    // The next page starts from the last row of this one, so the calls depend on
                    // each other and must run in order, as in a list that is scrolled down.
                    cursor = SearchEventCursor(rows.back());
                }
            }
            figure(QStringLiteral("page_p95.%1.%2").arg(rawValue(sort), rawValue(filter)), percentile(samples, 0.95),
                   "ms");
        }
    }
}

// Looks up 300 random ids between 1 and the id of the most recently active event. An id without an
// event is timed like the others; at least one must be found, or the figure would speak of misses
// alone.
void measureFetchEvent(ClipStore& store, std::mt19937_64& random) {
    const QList<ClipListItem> newest =
        store.fetchRecentEvents(std::nullopt, 1, ClipSortMode::lastActivity, ClipFilterMode::all);
    check(!newest.isEmpty(), "the history has events");
    const qint64 maxId = newest.front().id;
    std::vector<double> samples;
    int found = 0;
    for (int i = 0; i < 300; ++i) {
        // The remainder runs from 0 to maxId - 1 and the added 1 moves it to 1 to maxId: with
        // maxId 500, a remainder of 499 asks for id 500. It needs a maxId above 0.
        const qint64 id = 1 + static_cast<qint64>(random() % static_cast<quint64>(maxId));
        const auto callStart = Clock::now();
        const std::optional<ClipListItem> item = store.fetchEvent(id);
        samples.push_back(msSince(callStart));
        if (item) {
            ++found;
            check(item->isFullyHydrated, "a fetched event is fully hydrated");
        }
    }
    check(found > 0, "random event ids find events");
    figure(QStringLiteral("fetch_event_p50"), percentile(samples, 0.5), "ms");
}

// One search as the results controller makes it: the preparation, which may
// stop once the first page is settled, the first page and its top-up. Its
// time (ms) and the first page's rows.
std::pair<double, qsizetype> timedSearch(ClipStore& store, const SearchQueryPlan& plan) {
    constexpr int verificationLimit = 960;
    constexpr int firstPage = 30;
    constexpr int topUp = 120;
    const ClipSortMode sort = ClipSortMode::lastActivity;
    const ClipFilterMode filter = ClipFilterMode::all;
    // One execution context is shared by all the calls of a search, so cancelling it would reach
    // whichever of them is running.
    auto execution = std::make_shared<SearchExecutionContext>();
    const auto start = Clock::now();
    const SearchPreparedContext context =
        store.prepareSearchContext(plan, sort, filter, verificationLimit, firstPage, execution);
    const SearchEventsPage first =
        store.searchEventsPage(plan, context, std::nullopt, firstPage, sort, filter, execution);
    // The rows of the top-up are dropped, as only its time matters here. It is skipped when the
    // first page was the last, so a query with few hits is timed over two calls and one with many
    // over three. The check for empty items guards the call to back().
    if (first.hasMore && !first.items.isEmpty())
        store.searchEventsPage(plan, context, SearchEventCursor(first.items.back()), topUp, sort, filter, execution);
    return {msSince(start), first.items.size()};
}

void measureSearch(ClipStore& store, const HistoryGenerator& generator, qint64 clips) {
    // A large history makes each search dearer, so from 500,000 clips on ten repetitions replace
    // twenty to keep the run short. The p95 then rests on fewer samples, which matters when
    // figures of different sizes are compared.
    const int repetitions = clips >= 500000 ? 10 : 20;
    const ClipSortMode sort = ClipSortMode::lastActivity;
    const ClipFilterMode filter = ClipFilterMode::all;
    for (const BenchQuery& query : generator.searchQueries()) {
        const SearchQueryPlan plan = buildSearchQueryPlan(query.text, SearchExperienceMode::rich);
        check(plan.meetsExecutionRequirement, "a bench query is searchable");
        std::vector<double> samples;
        qsizetype firstPageRows = 0;
        // The plan is built once, outside the timing. All repetitions use the same open store, so
        // these figures describe a store in use; measureFirstSearches covers the search right
        // after opening.
        for (int i = 0; i < repetitions; ++i) {
            const auto [ms, rows] = timedSearch(store, plan);
            samples.push_back(ms);
            firstPageRows = rows;
        }
        check(firstPageRows > 0, "every bench query finds clips");
        figure(QStringLiteral("search_p50.%1").arg(query.id), percentile(samples, 0.5), "ms");
        figure(QStringLiteral("search_p95.%1").arg(query.id), percentile(samples, 0.95), "ms");
    }

    // A search that reads every text (a two-character term verified over the
    // whole history), cancelled while it runs.
    const SearchQueryPlan slow = buildSearchQueryPlan(generator.cancelQuery(), SearchExperienceMode::rich);
    std::vector<double> latencies;
    for (int i = 0; i < 5; ++i) {
        // A new context for each round, since the one before has been cancelled.
        auto execution = std::make_shared<SearchExecutionContext>();
        Clock::time_point ended;
        // The worker notes its own end, so the latency leaves out the time the join takes to wake
        // this thread. "ended" is written there and read here only after join(), which is what
        // makes the unlocked access sound.
        std::thread worker([&] {
            // The verification limit is set far above any history, so that the search is not cut
            // short by its limit before the cancel reaches it.
            store.prepareSearchContext(slow, sort, filter, 1 << 30, execution);
            ended = Clock::now();
        });
        // Gives the worker time to get into the search, so the cancel meets it at work and not
        // before it began.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto cancelled = Clock::now();
        execution->cancel();
        worker.join();
        // If the search ended before the cancel, the difference is negative: an end 5 ms early
        // gives -5 and counts as 0.
        latencies.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(ended - cancelled).count()));
    }
    check(!store.fetchRecentEvents(std::nullopt, 1, sort, filter).isEmpty(), "the store works after a cancel");
    // The slowest of the five rounds, not a typical one: a user notices the cancel that takes
    // long.
    figure(QStringLiteral("cancel_latency"), percentile(latencies, 1.0), "ms");

    std::vector<double> suggestions;
    const QStringList filters = generator.appFilters();
    // Cycles through the filters, so each is asked for several times when there are fewer than
    // 200. The list must not be empty, since its size is the divisor.
    for (int i = 0; i < 200; ++i) {
        const QString& text = filters[i % filters.size()];
        const auto start = Clock::now();
        store.fetchSearchAppSuggestions(text, 8);
        suggestions.push_back(msSince(start));
    }
    check(!store.fetchSearchAppSuggestions(filters.front(), 8).isEmpty(), "application suggestions are found");
    figure(QStringLiteral("app_suggest_p95"), percentile(suggestions, 0.95), "ms");
}

// The search a user makes first: for each query, a new process opens the
// store (the page cache as the system left it) and makes that one search.
// The driver's own store is closed by then.
void measureFirstSearches(const Options& options, const BenchFolder& folder, const HistoryGenerator& generator) {
    const HistoryOptions& history = options.history;
    double slowest = 0;
    for (const BenchQuery& query : generator.searchQueries()) {
        QProcess child;
        // The child's errors go straight to this process's error output, while its standard output
        // stays captured, as the time is read from it.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same program. Seed, clip count, mode and password are repeated so that the
        // child recognises the kept history and builds the same queries; --keep stops it from
        // making a new one. A new history option that changes the content has to be added here as
        // well.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-search-of"), query.id, QStringLiteral("--db-dir"), folder.root.path(),
                     QStringLiteral("--keep"), QStringLiteral("--clips"), QString::number(history.clips),
                     QStringLiteral("--seed"), QString::number(history.seed), QStringLiteral("--mode"),
                     history.mode == SecurityMode::encrypted ? QStringLiteral("encrypted") : QStringLiteral("plain"),
                     QStringLiteral("--password"), history.password});
        // Waits without a time limit, as opening a large history may take long. A child that does
        // not start, crashes or returns non-zero ends the measure here, before its output is read.
        check(child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
              "a first search after opening runs");
        bool ok = false;
        const double ms = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble(&ok);
        check(ok, "a first search after opening reports its time");
        figure(QStringLiteral("first_search_after_open_ms.%1").arg(query.id), ms, "ms");
        slowest = std::max(slowest, ms);
    }
    figure(QStringLiteral("first_search_after_open_ms"), slowest, "ms");
}

// The child's side: opens the kept history and prints the time of one search (ms).
int firstSearchAfterOpen(const Options& options) {
    // Without --keep and a folder there would be no earlier history to open, and the time would
    // belong to one built a moment ago.
    check(options.history.keep && !options.history.dir.isEmpty(), "a first search runs over a kept history");
    SeededHistory history(options.history);
    const std::shared_ptr<ClipStore> store = history.openStore();
    // An open time is present only if an existing history was opened, which is also how run()
    // decides whether to print open_time.
    check(history.lastOpenMs().has_value(), "a first search finds the history written");
    for (const BenchQuery& query : history.generator().searchQueries()) {
        if (query.id != options.firstSearchOf) continue;
        const auto [ms, rows] = timedSearch(*store, buildSearchQueryPlan(query.text, SearchExperienceMode::rich));
        check(rows > 0, "every bench query finds clips");
        // The parent reads the whole standard output as one number, so this process must print
        // nothing else there; a figure() line on this path would make the parent's conversion
        // fail.
        std::printf("%.3f\n", ms);
        return 0;
    }
    // Reached when the id matches no query. main() turns it into exit code 1, which the parent's
    // check sees.
    throw std::runtime_error("no bench query has that id");
}

// Prunes half of the events of a copy of the history, so a kept history
// stays whole for the next run.
void measurePrune(const BenchFolder& folder, const std::shared_ptr<EncryptionManager>& vault, int cleanupCopyEveryMs) {
    // Clears what an interrupted run may have left: copy_file and create_hard_link both throw when
    // the target already exists.
    QDir pruneRoot(folder.root.filePath(QStringLiteral("prune")));
    pruneRoot.removeRecursively();
    check(QDir().mkpath(pruneRoot.path()), "the prune folder can be made");
    const QString db = pruneRoot.filePath(QStringLiteral("kavra.db"));
    // Copies the database file but not its write-ahead log, so the store must be closed first.
    // run() sees to that by calling this after the block that holds the store.
    std::filesystem::copy_file(folder.db().toStdString(), db.toStdString());
    // On the disk before the clock starts: otherwise the prune's first
    // checkpoint, which syncs the file, also writes back the whole copy.
    {
        const int copy = ::open(QFile::encodeName(db).constData(), O_RDWR | O_CLOEXEC);
        const bool written = copy >= 0 && ::fsync(copy) == 0;
        if (copy >= 0) ::close(copy);
        check(written, "the copy of the history is written");
    }
    const QString blobs = pruneRoot.filePath(QStringLiteral("blobs"));
    QDir().mkpath(blobs);
    for (const QString& name : QDir(folder.blobs()).entryList(QDir::Files)) {
        // A hard link takes no space and no copying time, however large the blobs are. Deleting
        // one in the copy removes just that name, and the history keeps its file. This relies on
        // blobs being deleted or replaced, as a write in place would show in both folders.
        std::filesystem::create_hard_link(QDir(folder.blobs()).filePath(name).toStdString(),
                                          QDir(blobs).filePath(name).toStdString());
    }
    {
        // The copy holds the same data, so it is opened with the same vault. The block closes the
        // store before the folder under it is removed.
        ClipStore store(db, blobs, vault);
        const QList<ClipListItem> newest =
            store.fetchRecentEvents(std::nullopt, 1, ClipSortMode::lastActivity, ClipFilterMode::all);
        check(!newest.isEmpty(), "the copy has events");
        // The median event time: half of the events are older.
        const qint64 total = newest.front().id;
        // The newest event's id stands for the number of events, which fits as long as ids run
        // from 1 without gaps: with id 100000 the row at offset 50000 is taken, and its time
        // becomes the limit for the prune.
        const QList<ClipListItem> middle =
            store.fetchRecentEvents(1, static_cast<int>(total / 2), ClipSortMode::lastActivity, ClipFilterMode::all);
        check(!middle.isEmpty(), "the middle event exists");
        const auto start = Clock::now();
        const std::vector<qint64> removed = store.pruneEvents(middle.front().eventTime).removedContentIds;
        figure(QStringLiteral("prune_half"), msSince(start) / 1000.0, "s");
        check(!removed.empty(), "pruning half removes contents");
        // The full-text rows of the removed contents go in steps between
        // calls; watched from a connection of its own, which makes no store
        // call. With a copy every cleanupCopyEveryMs the store is never idle
        // for long.
        const auto cleanupStart = Clock::now();
        sqlite3* watcher = nullptr;
        check(sqlite3_open_v2(QFile::encodeName(db).constData(), &watcher, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
              "the history opens for reading");
        // Lets a read wait up to 10 s for a lock held by the store instead of returning busy at
        // once.
        sqlite3_busy_timeout(watcher, 10000);
        // The cleanup is pending as long as its key is in schema_meta. The statement is prepared
        // and finalized on each call, so no read stays open between two polls; an open one would
        // hold an old view of the database and keep the log from being reset.
        const auto cleanupPending = [&] {
            sqlite3_stmt* statement = nullptr;
            const bool pending =
                sqlite3_prepare_v2(watcher, "SELECT 1 FROM schema_meta WHERE key = 'full_text_cleanup';", -1,
                                   &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW;
            sqlite3_finalize(statement);
            return pending;
        };
        int copies = 0;
        double slowestCopyMs = 0;
        double firstCopyMs = 0;  // may wait for the prune's log to be checkpointed
        auto nextCopy = Clock::now();
        // Polls every 20 ms and stops after ten minutes, so a cleanup that never ends reaches the
        // check below instead of hanging the run.
        while (cleanupPending() && msSince(cleanupStart) < 600000) {
            if (cleanupCopyEveryMs > 0 && Clock::now() >= nextCopy) {
                const auto copyStart = Clock::now();
                store.recordCopy({.kind = ClipKind::textOnly,
                                  .text = QStringLiteral("steady copy %1 during the cleanup").arg(copies),
                                  .createdAt = QDateTime::currentMSecsSinceEpoch()});
                (copies == 0 ? firstCopyMs : slowestCopyMs) = std::max(slowestCopyMs, msSince(copyStart));
                ++copies;
                // Moves on from the planned time, not from now, so a slow copy does not lower the
                // number asked for. With one every 100 ms and a first copy of 350 ms, the planned
                // times of 100, 200 and 300 ms have passed, and those copies follow one per turn
                // of the loop until the plan is caught up.
                nextCopy += std::chrono::milliseconds(cleanupCopyEveryMs);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        check(!cleanupPending(), "the full-text cleanup ends");
        sqlite3_close(watcher);
        // Puts the interval into the names, for example prune_full_text_cleanup.copy_every_50ms,
        // so runs with and without steady copies do not report different things under one name.
        const QString suffix =
            cleanupCopyEveryMs > 0 ? QStringLiteral(".copy_every_%1ms").arg(cleanupCopyEveryMs) : QString();
        figure(QStringLiteral("prune_full_text_cleanup") + suffix, msSince(cleanupStart) / 1000.0, "s");
        if (cleanupCopyEveryMs > 0) {
            figure(QStringLiteral("cleanup_copies") + suffix, copies, "copies");
            figure(QStringLiteral("cleanup_first_copy") + suffix, firstCopyMs, "ms");
            figure(QStringLiteral("cleanup_copy_max_after_first") + suffix, slowestCopyMs, "ms");
        }
    }
    pruneRoot.removeRecursively();
}

// The order matters: pages and searches come before the phases that add clips, so they see the
// history as it was opened. The inner block then releases the store, because the child processes
// open the same folder and the prune copies its database file. db_bytes is taken after that and
// includes what the record and log phases wrote.
int run(const Options& options) {
    SeededHistory history(options.history);
    const BenchFolder& folder = history.folder();
    {
        const std::shared_ptr<ClipStore> opened = history.openStore();
        ClipStore& store = *opened;
        if (const auto openMs = history.lastOpenMs()) figure(QStringLiteral("open_time"), *openMs, "ms");
        // Derived from the seed so that runs repeat, but not equal to it, so the draws here do not
        // start from the same state as a generator given the seed itself.
        std::mt19937_64 random(options.history.seed ^ 0x5eed);
        if (options.runs("pages")) {
            measurePages(store, random);
            measureFetchEvent(store, random);
        }
        if (options.search && options.runs("search")) measureSearch(store, history.generator(), options.history.clips);
        if (options.runs("record")) measureRecording(store, history.generator());
        if (options.log && options.runs("log")) measureLog(store, history.generator(), folder);
    }
    if (options.search && options.runs("search")) measureFirstSearches(options, folder, history.generator());
    figure(QStringLiteral("db_bytes"), static_cast<double>(folder.databaseBytes()), "bytes");
    if (options.prune && options.runs("prune")) measurePrune(folder, history.vault(), options.cleanupCopyEveryMs);
    return 0;
}

}  // namespace

// The application object comes first, as the arguments and later the program's own path for the
// child processes are read through it. A --first-search-of argument selects the child's side.
// Exceptions from either side end here as one line on the error output and exit code 1; a store
// error is caught first so that its code is printed too.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    try {
        return options.firstSearchOf.isEmpty() ? run(options) : firstSearchAfterOpen(options);
    } catch (const ClipStoreError& error) {
        std::fprintf(stderr, "store error %d: %s\n", error.code(), error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 1;
}
