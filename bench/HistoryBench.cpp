// A history of 1,000,000 events: one keyset page of 30 from the middle of the
// list in every sort and filter mode (target: 5 ms each), and pruning the
// older half of it (target: 30 s).
#include "Services/Storage/ClipStore.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace kavra;

namespace {

constexpr qint64 eventCount = 1000000;
constexpr qint64 contentCount = 200000;

// 200,000 contents (a tenth with an image, a tenth of them images only),
// each with text and full-text rows; 1,000,000 events, two at each time, a
// fifth of them pastes, from 20 applications. Event x goes to a content of
// the older half (x ≤ 500,000) or of the newer half, so that the prune
// removes every older content and keeps every newer one with fewer events.
constexpr const char* seedSQL =
    "BEGIN;"
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200000) "
    "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, preview_text, has_text, has_image) "
    "SELECT x, CASE WHEN x % 100 = 0 THEN 1 WHEN x % 10 = 0 THEN 2 ELSE 0 END, randomblob(32), 0, 0, "
    "'clip number ' || x, x % 100 != 0, x % 10 = 0 FROM n;"
    "INSERT INTO content_texts (content_id, data) SELECT content_id, CAST(preview_text AS BLOB) FROM contents "
    "WHERE has_text = 1;"
    "INSERT INTO content_images (content_id, image_path, thumb_path) SELECT content_id, "
    "'content_' || content_id || '.png', 'content_' || content_id || '.thumb.png' FROM contents "
    "WHERE has_image = 1;"
    "INSERT INTO content_fts (rowid, content_id, chunk_idx, text) SELECT content_id * 65536, content_id, 0, "
    "preview_text FROM contents WHERE has_text = 1;"
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
    "INSERT INTO events (event_id, content_id, event_type, event_time, app_bundle, app_name, app_key) "
    "SELECT x, CASE WHEN x <= 500000 THEN 1 + (x * 7919) % 100000 ELSE 100001 + (x * 7919) % 100000 END, "
    "(x / 7) % 5 = 0, 1000 + (x + 1) / 2, 'com.app' || (x % 20), 'App ' || (x % 20), 'bundle:com.app' || (x % 20) FROM "
    "n;"
    "UPDATE contents SET last_copied_at = a.copied, last_pasted_at = a.pasted, last_activity_at = a.active, "
    "copy_count = a.copies, paste_count = a.pastes FROM (SELECT content_id, "
    "MAX(CASE WHEN event_type = 0 THEN event_time END) AS copied, "
    "MAX(CASE WHEN event_type = 1 THEN event_time END) AS pasted, MAX(event_time) AS active, "
    "SUM(event_type = 0) AS copies, SUM(event_type = 1) AS pastes FROM events GROUP BY content_id) AS a "
    "WHERE a.content_id = contents.content_id;"
    "INSERT INTO apps (app_key, bundle_id, app_name, last_used, search_text) "
    "SELECT app_key, app_bundle, app_name, MAX(event_time), lower(app_name || ' ' || app_bundle) FROM events "
    "GROUP BY app_key;"
    "INSERT INTO app_fts (app_key, text) SELECT app_key, search_text FROM apps;"
    "COMMIT;";

class History {
public:
    History() {
        if (!folder_.isValid()) std::abort();
        // The store creates the schema; the rows go in through a plain connection.
        ClipStore(templatePath(), blobs(), std::make_shared<PlainEncryptionManager>());
        sqlite3* db = nullptr;
        char* message = nullptr;
        if (sqlite3_open(QFile::encodeName(templatePath()).constData(), &db) != SQLITE_OK ||
            sqlite3_exec(db, seedSQL, nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "seeding failed: %s\n", message ? message : sqlite3_errmsg(db));
            std::abort();
        }
        sqlite3_close(db);  // checkpoints the log into the file
    }

    QString templatePath() const { return folder_.filePath(QStringLiteral("template.db")); }
    QString workPath() const { return folder_.filePath(QStringLiteral("work.db")); }
    QString blobs() const { return folder_.filePath(QStringLiteral("blobs")); }

    // A store on a fresh copy of the history.
    std::unique_ptr<ClipStore> openCopy() const {
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(workPath() + QLatin1String(suffix));
        if (!QFile::copy(templatePath(), workPath())) std::abort();
        return std::make_unique<ClipStore>(workPath(), blobs(), std::make_shared<PlainEncryptionManager>());
    }

private:
    QTemporaryDir folder_;
};

const History& history() {
    static const History instance;
    return instance;
}

ClipStore& readOnlyStore() {
    static const std::unique_ptr<ClipStore> store = history().openCopy();
    return *store;
}

void BM_KeysetPageInTheMiddle(benchmark::State& state) {
    const auto sort = allClipSortModes[static_cast<std::size_t>(state.range(0))];
    const auto filter = allClipFilterModes[static_cast<std::size_t>(state.range(1))];
    ClipStore& store = readOnlyStore();
    qint64 position = 0;
    for (auto _ : state) {
        const qint64 eventId = eventCount / 2 + (position++ % 1000) * 97;
        const SearchEventCursor cursor(1000 + (eventId + 1) / 2, eventId);
        const QList<ClipListItem> page = store.fetchRecentEvents(cursor, 30, sort, filter);
        if (page.size() != 30) state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
    state.SetLabel((rawValue(sort) + u'/' + rawValue(filter)).toStdString());
}
BENCHMARK(BM_KeysetPageInTheMiddle)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_PruneOlderHalf(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ClipStore> store = history().openCopy();
        state.ResumeTiming();
        const std::vector<qint64> removed =
            store->pruneEvents(1000 + eventCount / 4 + 1).removedContentIds;  // every event of the older half
        state.PauseTiming();
        if (removed.size() != static_cast<std::size_t>(contentCount / 2)) state.SkipWithError("unexpected prune");
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PruneOlderHalf)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
