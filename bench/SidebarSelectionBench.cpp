// The sidebar's selection model on 10,000 displayed rows: median and p95 of a
// Down move, a Shift-Down, a Shift-click over every row, a Ctrl toggle and a
// reconcile after a refresh, each with its hand-over to a host that derives
// the cursor's event as the application model does. Then the time spent
// reporting rows for paging while the list view scrolls through 5,000 rows.
// Prints "name value unit" lines; --check exits non-zero when a median
// exceeds 2 ms.
#include "ViewModels/ClipRowHydration.h"
#include "ViewModels/FakeSidebarSelectionHost.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Components/ClipRowIcons.h"
#include "Views/Components/HistoryListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kavra;

namespace {

QList<ClipListItem> rows(int count) {
    QList<ClipListItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        ClipListItem item;
        item.id = 1'000'000 + i;
        item.contentId = item.id;
        item.displayTitle = QStringLiteral("Clip %1 with a line of text").arg(i);
        item.textContent = item.displayTitle;
        items.append(item);
    }
    return items;
}

struct Figures {
    double median = 0;
    double p95 = 0;
};

// `prepare` runs untimed before each timed `operation`.
Figures measure(int runs, const std::function<void()>& prepare, const std::function<void()>& operation,
                const std::function<void()>& clearRecords) {
    std::vector<double> samples;
    samples.reserve(runs);
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        prepare();
        if (clearRecords) clearRecords();
        timer.start();
        operation();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool check = app.arguments().contains(QStringLiteral("--check"));
    const int runs = 200;

    // Derives the cursor's event as the model does; its records are cleared before each run.
    test::FakeSidebarSelectionHost host;
    host.items = rows(10'000);
    SidebarViewModel model(host);

    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"down", [&] { model.selectItem(5'000, SelectionModifier::none); },
         [&] { model.moveSelection(1, SelectionModifier::none); }},
        {"shift_down", [&] { model.selectItem(5'000, SelectionModifier::none); },
         [&] { model.moveSelection(1, SelectionModifier::shift); }},
        {"shift_click_all_rows", [&] { model.selectItem(0, SelectionModifier::none); },
         [&] { model.selectItem(9'999, SelectionModifier::shift); }},
        {"ctrl_toggle",
         [&] {
             model.selectItem(0, SelectionModifier::none);
             model.selectItem(9'999, SelectionModifier::shift);
         },
         [&] { model.selectItem(4'000, SelectionModifier::command); }},
        {"reconcile_after_refresh",
         [&] {
             model.selectItem(2'000, SelectionModifier::none);
             model.selectItem(6'000, SelectionModifier::shift);
         },
         [&] { model.reconcileSelectionAfterRefresh(); }},
    };
    bool missed = false;
    for (const Case& c : cases) {
        const Figures figures = measure(runs, c.prepare, c.operation, [&] { host.clearRecords(); });
        std::printf("sidebar_selection_%s_median %.4f ms\n", c.name, figures.median);
        std::printf("sidebar_selection_%s_p95 %.4f ms\n", c.name, figures.p95);
        if (figures.median > 2.0) missed = true;
    }

    // Row reporting while scrolling the list view through 5,000 rows.
    InstalledAppLookup installed([](const QString&) { return true; });
    ClipRowIcons icons([](const QString&, int) { return std::optional<QByteArray>(); });
    int reported = 0;
    QElapsedTimer reporting;
    qint64 reportingNanos = 0;
    HistoryListView view({.accessibilityPrefix = QStringLiteral("SidebarHistoryRow"),
                          .timers = TimerSource::system(),
                          .configure = [](const ClipListItem& item, int) { return ClipRowConfiguration{.item = item}; },
                          .actions = [](const ClipListItem&, int) { return ClipRowActions{}; },
                          .rowAppeared = [&](const ClipListItem&) { ++reported; },
                          .icons = &icons,
                          .installedApps = &installed});
    view.resize(420, 800);
    view.listModel().setRows(rows(5'000));
    view.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    const int step = std::max(1, view.viewport()->height() / 2);
    QElapsedTimer total;
    total.start();
    for (int value = 0; value <= bar->maximum() + step; value += step) {
        bar->setValue(std::min(value, bar->maximum()));
        reporting.start();
        QCoreApplication::processEvents();
        reportingNanos += reporting.nsecsElapsed();
    }
    std::printf("sidebar_scroll_rows_reported %d rows\n", reported);
    std::printf("sidebar_scroll_reporting_total %.2f ms\n", double(reportingNanos) / 1e6);
    std::printf("sidebar_scroll_total %.2f ms\n", double(total.nsecsElapsed()) / 1e6);
    if (reported < 5'000) missed = true;
    return check && missed ? 1 : 0;
}
