// Timed driver of the history around a clip: the real controller on the
// real store in an event loop, over the store driver's seeded history (same
// folder, marker and --keep). Opens around the middle clip, then grows each
// end page by page, timing each growth from asking to the rows being in the
// list. Prints "name value unit": context_grow_p95.<page> for pages 1, 10 and
// 100 of both ends, over the repetitions.
#include "BenchHistoryFolder.h"

#include "ViewModels/ResultsController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>
#include <functional>
#include <map>
#include <thread>

using namespace kavra;
using namespace kavra::bench;

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: kavra_context_bench [--clips N] [--mode plain|encrypted] [--db-dir DIR] [--seed S] [--keep]\n"
                 "                           [--password P] [--repetitions R] [--pages P]\n");
    std::exit(2);
}

class Driver {
public:
    explicit Driver(ResultsController& controller) : controller_(controller) { clock_.start(); }
    double now() const { return clock_.nsecsElapsed() / 1e6; }
    void waitFor(const std::function<bool()>& done) {
        const double deadline = now() + 60000;
        while (!done()) {
            check(now() < deadline, "the controller answers within a minute");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }

    void open(const ClipListItem& centre) {
        const qint64 session = controller_.contextSessionToken();
        controller_.showHistoryAround(centre, 30, 30, ContextScroll::none);
        waitFor([&] { return controller_.contextSessionToken() != session && controller_.canActOnDisplayedResults(); });
    }

    // One page at the top or the bottom; its time, or none at the end.
    std::optional<double> grow(bool top, const ClipListItem& centre) {
        const qsizetype before = controller_.results().size();
        const int changes = changes_;
        const double start = now();
        if (top)
            controller_.loadMoreContextNewer(centre);
        else
            controller_.loadMoreContextOlder(centre);
        // Every page that was asked for ends in one change of the list.
        waitFor([&] { return changes_ != changes; });
        if (controller_.results().size() == before) return std::nullopt;
        return now() - start;
    }

    void countChanges() {
        controller_.onResultsChanged = [this] { ++changes_; };
    }

private:
    ResultsController& controller_;
    QElapsedTimer clock_;
    int changes_ = 0;
};

int run(const HistoryOptions& options, int repetitions, int pages) {
    SeededHistory history(options);
    std::shared_ptr<ClipStore> store = history.openStore();
    std::optional<ClipListItem> centre;
    std::thread([&] {
        const QList<ClipListItem> rows =
            store->fetchRecentEvents(1, static_cast<int>(options.clips / 2), ClipSortMode::lastActivity, {});
        if (!rows.isEmpty()) centre = rows.first();
    }).join();
    check(centre.has_value(), "the history has a middle clip");
    auto controller = std::make_unique<ResultsController>(30, 120);
    controller->setStore(store, 1);
    controller->setUnlocked(true);
    Driver driver(*controller);
    driver.countChanges();

    std::map<int, std::vector<double>> samples;
    for (int r = 0; r < repetitions; ++r) {
        for (bool top : {true, false}) {
            driver.open(*centre);
            for (int page = 1; page <= pages; ++page) {
                const std::optional<double> elapsed = driver.grow(top, *centre);
                if (!elapsed) break;
                samples[page].push_back(*elapsed);
            }
        }
    }
    for (int page : {1, 10, 100}) {
        if (samples[page].empty()) continue;
        figure(QStringLiteral("context_grow_p95.%1").arg(page), percentile(samples[page], 0.95), "ms");
    }
    figure(QStringLiteral("context_rows"), controller->results().size(), "count");
    controller.reset();
    store.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    HistoryOptions options;
    int repetitions = 5;
    int pages = 100;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (parseHistoryOption(args, i, options, usage)) continue;
        const auto number = [&](int& into) {
            bool ok = false;
            if (i + 1 >= args.size()) usage();
            into = args[++i].toInt(&ok);
            if (!ok || into < 1) usage();
        };
        if (args[i] == QLatin1String("--repetitions")) {
            number(repetitions);
            continue;
        }
        if (args[i] == QLatin1String("--pages")) {
            number(pages);
            continue;
        }
        usage();
    }
    try {
        return run(options, repetitions, pages);
    } catch (const ClipStoreError& error) {
        std::fprintf(stderr, "store error %d: %s\n", error.code(), error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 1;
}
