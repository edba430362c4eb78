// Search probe over a kept store-driver history: runs the driver's search
// queries (or one of them) with per-step times, and can write every query's
// verified contents and result rows to a file, so that two builds can be
// checked for identical results. Opens the store read-mostly; never
// generates a history.
//
//   kavra_search_probe --db-dir DIR --clips N [--mode encrypted] [--query ID]
//                      [--repeat R] [--dump FILE] [--first-page ROWS]
//
// With --first-page the preparation may stop once the first page of ROWS
// rows is settled, as the results controller's first batch asks.
#include "StoreBenchHistory.h"

#include "Platform/Linux/FileSecretStore.h"
#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/UserDefaults.h"
#include "Services/Search/SearchQuery.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

// CPU time of the whole process (every thread), ms: on a busy machine it
// moves far less than the wall clock.
double processCpuMs() {
    // Only differences between two readings are used. 2 s and 500,000,000 ns come out as 2500 ms.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

// Opens the history under --db-dir, then runs each chosen query `repeat` times through the same
// three steps: prepare, first page, top-up. Prints one line of counts and one of times per query.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString dir, queryId, dumpPath;
    qint64 clips = 1000;
    int repeat = 5;
    int firstPageRows = 0;
    bool encrypted = false;
    // Options are read as name and value pairs, which keeps args[i + 1] in range. A last name
    // without a value and unknown names are passed over silently.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& arg = args[i];
        const QString& value = args[i + 1];
        if (arg == QLatin1String("--db-dir"))
            dir = value;
        else if (arg == QLatin1String("--clips"))
            clips = value.toLongLong();
        else if (arg == QLatin1String("--query"))
            queryId = value;
        else if (arg == QLatin1String("--repeat"))
            repeat = value.toInt();
        else if (arg == QLatin1String("--first-page"))
            firstPageRows = value.toInt();
        else if (arg == QLatin1String("--dump"))
            dumpPath = value;
        else if (arg == QLatin1String("--mode"))
            encrypted = value == QLatin1String("encrypted");
    }
    const QDir root(dir);
    // Set before the vault and the store are built, so that preferences used from here on come
    // from the history's folder and not from the user's own file.
    UserDefaults::setStandardFile(root.filePath(QStringLiteral("preferences.json")));
    EncryptionManager::Options vaultOptions;
    vaultOptions.service = QStringLiteral("app.kavra.ClipboardManager.bench");
    vaultOptions.fallbackBaseDir = root.filePath(QStringLiteral("legacy"));
    auto vault =
        std::make_shared<EncryptionManager>(std::make_shared<FileSecretStore>(root.filePath(QStringLiteral("secrets"))),
                                            std::make_shared<LinuxBiometricAuthenticator>(), vaultOptions);
    vault->setMode(encrypted ? SecurityMode::encrypted : SecurityMode::plain);
    // The vault is unlocked before the store is opened over it. Plain mode needs no password.
    if (encrypted) vault->unlockWithPassword(QStringLiteral("bench password"));

    ClipStore store(root.filePath(QStringLiteral("kavra.db")), root.filePath(QStringLiteral("blobs")), vault);
    // Used only for its query texts. The seed is fixed at 1, while the clip count comes from
    // --clips.
    const HistoryGenerator generator(1, clips);
    QFile dump(dumpPath);
    if (!dumpPath.isEmpty()) dump.open(QIODevice::WriteOnly | QIODevice::Truncate);

    QList<BenchQuery> queries = generator.searchQueries();
    // This query runs only when --query names it; a run over all queries skips it below.
    queries.append({QStringLiteral("cancel_query_full"), generator.cancelQuery()});
    const ClipSortMode sort = ClipSortMode::lastActivity;
    const ClipFilterMode filter = ClipFilterMode::all;
    for (const BenchQuery& query : queries) {
        if (!queryId.isEmpty() && query.id != queryId) continue;
        if (queryId.isEmpty() && query.id == QLatin1String("cancel_query_full")) continue;
        // Built once per query and outside the clocks, so the times leave out parsing the query.
        const SearchQueryPlan plan = buildSearchQueryPlan(query.text, SearchExperienceMode::rich);
        std::vector<double> prepare, first, topUp, total, cpu;
        for (int i = 0; i < repeat; ++i) {
            // A new context for each repeat, shared by its three store calls, so nothing held in
            // it carries over to the next repeat.
            auto execution = std::make_shared<SearchExecutionContext>();
            // The CPU reading is taken before the wall clock starts and again after it is read, so
            // its span encloses the whole repeat.
            const double cpuStart = processCpuMs();
            const auto start = Clock::now();
            const SearchPreparedContext context =
                store.prepareSearchContext(plan, sort, filter, 960, firstPageRows, execution);
            prepare.push_back(msSince(start));
            const auto firstStart = Clock::now();
            // No cursor means the first page. The sizes here and in the top-up, 30 and 120, are
            // the two numbers the results driver gives its controller.
            const SearchEventsPage page =
                store.searchEventsPage(plan, context, std::nullopt, 30, sort, filter, execution);
            first.push_back(msSince(firstStart));
            const auto topUpStart = Clock::now();
            SearchEventsPage more;
            // The top-up continues after the last row of the first page, so that page must not be
            // empty. Without a further page `more` stays empty and a sample near zero is still
            // recorded.
            if (page.hasMore && !page.items.isEmpty())
                more = store.searchEventsPage(plan, context, SearchEventCursor(page.items.back()), 120, sort, filter,
                                              execution);
            topUp.push_back(msSince(topUpStart));
            total.push_back(msSince(start));
            cpu.push_back(processCpuMs() - cpuStart);
            // Only the first repeat is dumped, once its times are taken, so formatting and writing
            // are in none of the samples.
            if (i == 0 && dump.isOpen()) {
                QByteArray out = "query " + query.id.toUtf8() + "\nverified";
                for (const qint64 id : context.verifiedContentIds) {
                    out += ' ' + QByteArray::number(id) + ':';
                    QList<int> positions = context.matchingTextClauseIndexesByContentId.value(id).values();
                    // Sorted because the set yields its positions in no fixed order, and equal
                    // results must give equal bytes. Content 17 matching clauses 2 and 0 is
                    // written as " 17:0,2,".
                    std::sort(positions.begin(), positions.end());
                    for (const int position : positions) out += QByteArray::number(position) + ',';
                }
                out += "\nfirst";
                for (const ClipListItem& item : page.items) out += ' ' + QByteArray::number(item.id);
                // The page's rows end in a word that tells whether more follow: rows 5 and 3 with
                // nothing after them give "first 5 3 end". Row order is kept, so a change in
                // ranking shows up in a comparison.
                out += page.hasMore ? " more\ntopup" : " end\ntopup";
                for (const ClipListItem& item : more.items) out += ' ' + QByteArray::number(item.id);
                out += more.hasMore ? " more\n" : " end\n";
                dump.write(out);
            }
            if (i == 0)
                std::printf("%s [%s]: verified %zu, first %lld, topup %lld\n", qPrintable(query.id),
                            qPrintable(query.text), context.verifiedContentIds.size(),
                            static_cast<long long>(page.items.size()), static_cast<long long>(more.items.size()));
        }
        // Takes a copy, since sorting must not disturb the samples. Five repeats give the third
        // value; four also give the third, the upper of the two middle ones.
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const auto maximum = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
        // Each column has its own median, so the three steps need not add up to the total. CPU
        // time can exceed the total when several threads work at once.
        std::printf(
            "%-10s prepare %8.2f  first %8.2f  topup %8.2f  total %8.2f (max %8.2f)  cpu %8.2f (max %8.2f) ms\n",
            qPrintable(query.id), median(prepare), median(first), median(topUp), median(total), maximum(total),
            median(cpu), maximum(cpu));
        // Shows each query's lines as soon as it ends, even when stdout is a pipe or a file and
        // therefore buffered in blocks.
        std::fflush(stdout);
    }
    return 0;
}
