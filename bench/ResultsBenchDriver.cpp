// Timed driver of the results controller: the real controller on the real
// store in an event loop, over the store driver's seeded history (same
// folder, marker and --keep). Prints "name value unit"; exits non-zero when a
// step fails or a batch is applied for a query no longer in the field.
#include "BenchHistoryFolder.h"
#include "StallMeter.h"

#include "ViewModels/ResultsController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>
#include <functional>
#include <random>

using namespace kavra;
using namespace kavra::bench;

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_results_bench [--clips N] [--mode plain|encrypted] [--db-dir DIR] [--seed S] [--keep]\n"
                 "                           [--password P] [--repetitions R]\n");
    std::exit(2);
}

class Driver {
public:
    Driver(ResultsController& controller) : controller_(controller) {
        clock_.start();
        QObject::connect(&controller_, &ResultsController::searchSessionTokenChanged, [this] {
            if (controller_.committedSearchQuery() != controller_.searchQuery()) ++staleApplies_;
            lastApplyMs_ = now();
        });
    }

    double now() const { return clock_.nsecsElapsed() / 1e6; }

    // Runs the event loop until done() (fails after 60 s). The loop sleeps
    // between events as the application's does (the stall meter's 1 ms timer
    // wakes it): with a time limit processEvents returns at once when nothing
    // is pending, and a spinning GUI thread takes the CPU from the store work
    // being measured.
    void waitFor(const std::function<bool()>& done) {
        const double deadline = now() + 60000;
        while (!done()) {
            check(now() < deadline, "the controller answers within a minute");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    void idle(int ms) {
        const double until = now() + ms;
        while (now() < until) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void settle() {
        waitFor([&] { return !controller_.isSearching() && !controller_.isLoadingRecents(); });
        idle(5);
    }

    // From performSearch() to the first batch of `query` applied.
    double firstResults(const QString& query) {
        const qint64 session = controller_.searchSessionToken();
        controller_.setSearchQuery(query);
        const double start = now();
        controller_.performSearch();
        waitFor(
            [&] { return controller_.searchSessionToken() != session && controller_.committedSearchQuery() == query; });
        const double elapsed = lastApplyMs_ - start;
        settle();
        return elapsed;
    }

    double recentsFirstPage() {
        const qint64 resets = controller_.resultsResetToken();
        controller_.setSearchQuery(QString());
        const double start = now();
        controller_.performSearch();
        waitFor([&] { return controller_.resultsResetToken() != resets && !controller_.isLoadingRecents(); });
        const double elapsed = now() - start;
        settle();
        return elapsed;
    }

    // Types `query` key by key, 40 to 120 ms apart, through the debounce.
    double typed(const QString& query, std::mt19937_64& random) {
        std::uniform_int_distribution<int> gap(40, 120);
        for (qsizetype i = 1; i <= query.size(); ++i) {
            controller_.setSearchQuery(query.left(i));
            if (i < query.size()) idle(gap(random));
        }
        const double start = now();
        waitFor([&] {
            return controller_.committedSearchQuery() == query && !controller_.isShowingStaleSearchResults() &&
                   controller_.searchState() != SearchLoadState::loadingFirstBatch;
        });
        const double elapsed = lastApplyMs_ - start;
        settle();
        controller_.setSearchQuery(QString());
        controller_.performSearch();
        settle();
        return elapsed;
    }

    // A fast search started 20 ms after a slow one, which it cancels.
    double superseded(const QString& slow, const QString& fast) {
        controller_.setSearchQuery(slow);
        controller_.performSearch();
        idle(20);
        return firstResults(fast);
    }

    // 20 pages at one per 100 ms, from asking to the page being in `results`
    // (fewer when the list ends first).
    std::vector<double> scroll() {
        std::vector<double> samples;
        for (int page = 0; page < 20; ++page) {
            const qsizetype before = controller_.results().size();
            const double start = now();
            controller_.loadMoreIfNeeded(controller_.searchResults().last());
            // The end of the list: nothing more arrives.
            const double deadline = start + 2000;
            waitFor([&] {
                return (controller_.results().size() > before && !controller_.isSearching()) || now() > deadline;
            });
            if (controller_.results().size() == before) break;
            samples.push_back(now() - start);
            idle(100);
        }
        return samples;
    }

    int staleApplies() const { return staleApplies_; }

private:
    ResultsController& controller_;
    QElapsedTimer clock_;
    double lastApplyMs_ = 0;
    int staleApplies_ = 0;
};

int run(const HistoryOptions& options, int repetitions) {
    SeededHistory history(options);
    std::shared_ptr<ClipStore> store = history.openStore();
    // The store's open-time sweep of orphaned blob files runs on its queue
    // first; a call through the queue waits for it, so no figure times it.
    store->fetchRecentEvents(1, 0, ClipSortMode::lastActivity, ClipFilterMode::all);
    auto controller = std::make_unique<ResultsController>(30, 120);
    controller->setStore(store, 1);
    controller->setUnlocked(true);
    Driver driver(*controller);
    StallMonitor stalls;
    std::mt19937_64 random(options.seed ^ 0x7e5);
    const HistoryGenerator& generator = history.generator();
    driver.settle();

    stalls.measure(true);
    stalls.setStep(QStringLiteral("recents"));
    std::vector<double> recents;
    for (int i = 0; i < repetitions; ++i) recents.push_back(driver.recentsFirstPage());
    figure(QStringLiteral("recents_first_page_p95"), percentile(recents, 0.95), "ms");

    QString commonQuery;
    for (const BenchQuery& query : generator.searchQueries()) {
        if (query.id == QLatin1String("common")) commonQuery = query.text;
        stalls.setStep(QStringLiteral("first results of ") + query.id);
        std::vector<double> samples;
        driver.firstResults(query.text);  // warms the caches of this query
        for (int i = 0; i < repetitions; ++i) {
            driver.recentsFirstPage();
            samples.push_back(driver.firstResults(query.text));
        }
        check(!controller->results().isEmpty(), "every bench query finds clips");
        figure(QStringLiteral("first_results_p50.%1").arg(query.id), percentile(samples, 0.5), "ms");
        figure(QStringLiteral("first_results_p95.%1").arg(query.id), percentile(samples, 0.95), "ms");
    }

    stalls.setStep(QStringLiteral("typed"));
    std::vector<double> typed;
    for (int i = 0; i < repetitions; ++i) typed.push_back(driver.typed(commonQuery, random));
    figure(QStringLiteral("typed_results_p95"), percentile(typed, 0.95), "ms");

    stalls.setStep(QStringLiteral("superseded"));
    std::vector<double> superseded;
    for (int i = 0; i < repetitions; ++i) superseded.push_back(driver.superseded(generator.cancelQuery(), commonQuery));
    figure(QStringLiteral("superseded_first_results_p95"), percentile(superseded, 0.95), "ms");

    stalls.setStep(QStringLiteral("scroll of recents"));
    driver.recentsFirstPage();
    figure(QStringLiteral("scroll_page_p95.recent"), percentile(driver.scroll(), 0.95), "ms");
    stalls.setStep(QStringLiteral("scroll of a search"));
    driver.firstResults(commonQuery);
    figure(QStringLiteral("scroll_page_p95.search"), percentile(driver.scroll(), 0.95), "ms");
    stalls.measure(false);

    figure(QStringLiteral("stale_applies"), driver.staleApplies(), "count");
    figure(QStringLiteral("gui_stall_max"), stalls.max(), "ms");
    // How much of the longest gap was the GUI thread's own work, and how much
    // it sat ready while something else had the cores.
    const StallMonitor::Gap& worst = stalls.longest();
    figure(QStringLiteral("gui_stall_max.on_cpu"), worst.onCpuMs, "ms");
    if (worst.waitingMs >= 0) figure(QStringLiteral("gui_stall_max.waiting_for_cpu"), worst.waitingMs, "ms");
    const StallMonitor::Gap& busiest = stalls.busiest();
    figure(QStringLiteral("gui_busy_max"), busiest.onCpuMs, "ms");
    for (const auto& [name, gap] : {std::pair{"longest", &worst}, std::pair{"busiest", &busiest}})
        std::fprintf(stderr, "%s GUI gap %.1f ms, during %s: %.1f ms on a CPU, %.1f ms waiting for one\n", name,
                     gap->wallMs, qPrintable(gap->during), gap->onCpuMs, gap->waitingMs);
    check(driver.staleApplies() == 0, "no batch is applied for a query no longer in the field");

    // The controller and its runners go first; the store is closed last.
    controller.reset();
    store.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    HistoryOptions options;
    int repetitions = 20;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (parseHistoryOption(args, i, options, usage)) continue;
        if (args[i] == QLatin1String("--repetitions") && i + 1 < args.size()) {
            bool ok = false;
            repetitions = args[++i].toInt(&ok);
            if (!ok || repetitions < 1) usage();
            continue;
        }
        usage();
    }
    try {
        return run(options, repetitions);
    } catch (const ClipStoreError& error) {
        std::fprintf(stderr, "store error %d: %s\n", error.code(), error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 1;
}
