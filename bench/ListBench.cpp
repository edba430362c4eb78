// Drives the history list offscreen over a synthetic history of text, image
// and file clips: time to the first rows, the frame time of a scroll step
// with a synchronous repaint over 10,000 loaded rows (thumbnails cold, then
// warm), and the resident memory before and after. Prints one figure a line;
// exits non-zero when a target is missed and --check is given.
#include "BenchHistoryFolder.h"

#include "ViewModels/ClipRowHydration.h"
#include "Views/Components/ClipRowIcons.h"
#include "Views/Components/HistoryListView.h"
#include "Views/Components/RowThumbnailLoader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kavra;

namespace {

long residentKiB() { return bench::statusKiB("VmRSS").value_or(-1); }

// Clip `i` (0 newest) of a synthetic history of `count` clips. The history
// is made page by page as the list loads it: the app holds only the pages it
// has read, while the rest stays in the store.
ClipListItem syntheticItem(int i, int count, const QStringList& images) {
    ClipListItem item;
    item.id = count - i;
    item.contentId = item.id;
    item.eventTime = 1'700'000'000'000 - qint64(i) * 60'000;
    item.appBundle = QStringLiteral("org.example.App%1").arg(i % 12);
    item.appName = QStringLiteral("App %1").arg(i % 12);
    if (i % 10 == 3) {
        item.hasImage = true;
        item.imageThumbnailURL = QUrl::fromLocalFile(images.at(i % images.size()));
        item.displayTitle = QStringLiteral("Image 1200 × 800");
    } else if (i % 10 == 7) {
        item.isFile = true;
        item.displayTitle = QStringLiteral("report-%1.pdf").arg(i);
        item.displaySubtitle = QStringLiteral("/home/me/Documents/report-%1.pdf").arg(i);
        item.fileURL = QUrl::fromLocalFile(*item.displaySubtitle);
    } else {
        const QString text = QStringLiteral("Clip %1: ").arg(i) +
                             QString(QStringLiteral("lorem ipsum dolor sit amet ")).repeated(1 + i % 40);
        item.displayTitle = text.left(60);
        item.textContent = text;
        item.displaySubtitle = QStringLiteral("%1 characters").arg(text.size());
    }
    return item;
}

void appendPage(QList<ClipListItem>& rows, int pageSize, int count, const QStringList& images) {
    const int end = std::min(count, static_cast<int>(rows.size()) + pageSize);
    for (int i = static_cast<int>(rows.size()); i < end; ++i) rows.append(syntheticItem(i, count, images));
}

struct FrameStats {
    double p50 = 0, p95 = 0, max = 0;
};

FrameStats stats(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * samples.size()))]; };
    return {at(0.5), at(0.95), samples.back()};
}

FrameStats scrollThrough(HistoryListView& view) {
    std::vector<double> frames;
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    const int step = 120;
    QElapsedTimer clock;
    while (bar->value() < bar->maximum()) {
        clock.start();
        bar->setValue(bar->value() + step);
        view.viewport()->repaint();
        frames.push_back(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    return stats(frames);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool check = app.arguments().contains(QStringLiteral("--check"));
    const int historySize = 100'000;
    const int loadedRows = 10'000;
    const int pageSize = 100;

    QTemporaryDir folder;
    QStringList images;
    for (int i = 0; i < 40; ++i) {
        QImage image(1200, 800, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 9, 160, 220));
        const QString path = folder.filePath(QStringLiteral("content_%1.thumb.png").arg(i));
        image.save(path, "PNG");
        images.append(path);
    }
    const long rssStart = residentKiB();
    QList<ClipListItem> loaded;

    RowThumbnailLoader thumbnails(nullptr);
    InstalledAppLookup installed([](const QString&) { return true; });
    ClipRowIcons icons([](const QString&, int) { return std::optional<QByteArray>(); });
    HistoryListView view({.accessibilityPrefix = QStringLiteral("HistoryRow"),
                          .timers = TimerSource::system(),
                          .configure = [](const ClipListItem& item, int) { return ClipRowConfiguration{.item = item}; },
                          .actions = [](const ClipListItem&, int) { return ClipRowActions{}; },
                          .rowAppeared = {},
                          .thumbnails = &thumbnails,
                          .icons = &icons,
                          .installedApps = &installed});
    view.resize(720, 900);
    view.show();

    QElapsedTimer clock;
    clock.start();
    appendPage(loaded, pageSize, historySize, images);
    view.listModel().setRows(loaded);
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    const double firstRowsMs = clock.nsecsElapsed() / 1e6;

    while (loaded.size() < loadedRows) {
        appendPage(loaded, pageSize, historySize, images);
        view.listModel().setRows(loaded);
        QCoreApplication::processEvents();
    }
    const long rssBefore = residentKiB();
    const FrameStats cold = scrollThrough(view);
    thumbnails.waitForIdle();
    QCoreApplication::processEvents();
    const FrameStats warm = scrollThrough(view);
    const long rssAfter = residentKiB();

    std::printf("history clips: %d, loaded rows: %d\n", historySize, loadedRows);
    std::printf("first rows: %.1f ms\n", firstRowsMs);
    std::printf("scroll frame, thumbnails cold: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", cold.p50, cold.p95, cold.max);
    std::printf("scroll frame, thumbnails warm: p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", warm.p50, warm.p95, warm.max);
    std::printf("RSS: start %ld KiB, window open before scroll %ld KiB, after %ld KiB\n", rssStart, rssBefore,
                rssAfter);
    std::printf("thumbnail cache: %zu entries, %zu bytes\n", thumbnails.cacheCount(), thumbnails.cacheCost());
    if (!check) return 0;
    const bool ok = firstRowsMs <= 300 && warm.p95 <= 16 && cold.p95 <= 16 && rssAfter <= 120 * 1024;
    if (!ok) std::printf("a target was missed\n");
    return ok ? 0 : 1;
}
