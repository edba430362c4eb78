// The floating preview's bodies, offscreen: large images from file to shown
// (a 12k x 12k JPEG, a 3840 x 2160 screenshot PNG, a 7000 x 7000 PNG, made
// here), zoom and pan frames over an image of the largest decoded size, and
// a list of 100,000 files from construction to painted and scrolled.
#include "BenchModel.h"
#include "PreviewBenchPhases.h"
#include "StallMeter.h"

#include "ViewModels/BlobFileReader.h"
#include "ViewModels/PreviewDetailRules.h"
#include "Views/Components/PreviewFileList.h"
#include "Views/Components/PreviewFileView.h"
#include "Views/Components/PreviewImageView.h"
#include "Views/Components/ZoomableImageView.h"
#include "Views/Theming.h"

#include <QApplication>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QScrollBar>
#include <QThreadPool>
#include <QWheelEvent>

#include <algorithm>
#include <random>

namespace kavra::bench {

namespace {

// A photo-like picture: gradients under a little noise, so it compresses as
// a photo does.
QImage photo(int width, int height) {
    // The fixed seed gives the same noise on each run, so the files to decode stay the same and
    // figures can be compared between runs.
    QImage image(width, height, QImage::Format_RGB888);
    std::mt19937 random(11);
    for (int y = 0; y < height; ++y) {
        // Each row is fetched through scanLine because QImage pads rows to a multiple of four
        // bytes: at width 3 the 9 bytes of pixels sit in a 12-byte row.
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // One value from 0 to 15 is shared by the three channels, so the noise shifts
            // brightness rather than hue.
            const int noise = int(random() % 16);
            // The gradient reaches 254 at the right edge; with noise 15 that makes 269, which the
            // mask wraps to 13, so dark specks appear among the bright pixels.
            line[3 * x] = uchar((x * 255 / width + noise) & 0xff);
            line[3 * x + 1] = uchar((y * 255 / height + noise) & 0xff);
            // Diagonal bands 64 pixels wide, which wrap to 0 after 256 bands, at x + y = 16384.
            line[3 * x + 2] = uchar(((x + y) / 64 + noise) & 0xff);
        }
    }
    return image;
}

// A screenshot-like picture: flat panels, bars and lines of "text".
QImage screenshot(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(246, 246, 246));
    QPainter painter(&image);
    std::mt19937 random(5);
    painter.fillRect(0, 0, width, 56, QColor(40, 44, 52));
    painter.fillRect(0, 56, 360, height - 56, QColor(230, 232, 236));
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    // Starts below the 56-pixel top bar and stops 20 short of the bottom: a height of 2160 gives
    // 74 lines, from y = 90 to y = 2134.
    for (int y = 90; y < height - 20; y += 28) {
        painter.setPen(QColor(int(random() % 80), int(random() % 80), int(random() % 120)));
        QString line;
        const int words = 4 + int(random() % 14);
        for (int w = 0; w < words; ++w) line += QStringLiteral("word%1 ").arg(random() % 1000);
        painter.drawText(400, y, line);
        // The 28-pixel step makes the label grow by one per line, starting from "Item 3" (90 /
        // 28).
        painter.drawText(24, y, QStringLiteral("Item %1").arg(y / 28));
    }
    return image;
}

// Hands the path back so that a case can be built in one expression. A quality of -1 leaves the
// choice to the format's writer.
QString save(const QImage& image, const QString& path, const char* format, int quality) {
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    check(writer.write(image), "the bench image is written");
    return path;
}

// `name` ends the names of the case's figures; `path` is the file the phase makes and removes.
struct ImageCase {
    const char* name;
    QString path;
};

}  // namespace

// Opens each image three times in a new view and times it from construction to the first paint of
// the picture. The times are reported as median and maximum, stall and memory as the worst of the
// three runs.
void runImagesPhase(const PreviewBenchOptions&, const QString& scratch) {
    std::vector<ImageCase> cases;
    {
        // Made before anything is timed, one at a time.
        cases.push_back({"jpeg_12000", save(photo(12000, 12000), scratch + QStringLiteral("/photo.jpg"), "jpeg", 90)});
        // Each picture is a temporary that dies with its statement, so the 432 MB of the 12000 x
        // 12000 bitmap are released before the next one is drawn.
        cases.push_back(
            {"png_3840x2160", save(screenshot(3840, 2160), scratch + QStringLiteral("/screenshot.png"), "png", -1)});
        cases.push_back({"png_7000", save(photo(7000, 7000), scratch + QStringLiteral("/photo.png"), "png", -1)});
    }
    const auto files =
        std::make_shared<BlobFileReader>(makeBenchVault(QDir(scratch + QStringLiteral("/images-vault"))));
    // The floating window's image area on a 1920 x 1080 screen.
    const QSizeF area = previewImageDisplaySize(QRectF(0, 0, 1920, 1080));
    for (const ImageCase& image : cases) {
        std::vector<double> shown;
        double stall = 0;
        double peak = 0;
        QSize decoded;
        for (int run = 0; run < 3; ++run) {
            // Pool work and deferred deletions left by the previous view are finished first, or
            // they would count in this run's baseline and stall.
            QThreadPool::globalInstance()->waitForDone();
            settleDeletions();
            const double before = statusMiB("VmRSS");
            // The high-water mark is reset after the baseline is read; otherwise VmHWM would still
            // hold the peak from making the pictures or from an earlier run.
            resetPeakRss();
            StallMeter meter;
            meter.start();
            const auto start = Clock::now();
            PreviewImageView view({.url = QUrl::fromLocalFile(image.path),
                                   .placeholder = QImage(),
                                   .extractedText = std::nullopt,
                                   .maxDisplaySize = area},
                                  files, [] {});
            applyTheme(&view, Theme::light());
            view.resize(864, 560);
            // The zoomable view shows once the image is there.
            PaintProbe probe(PaintProbe::inside(view.findChild<ZoomableImageView*>()));
            view.show();
            // A loaded URL alone would stop the clock before the pixels are drawn, so a paint is
            // required too.
            waitFor([&] { return view.loadedURL().has_value() && probe.painted(); }, "the image is painted");
            shown.push_back(msSince(start));
            stall = std::max(stall, meter.stop());
            peak = std::max(peak, statusMiB("VmHWM") - before);
            check(view.showing() == PreviewImageView::Showing::image, "the image shows");
            decoded = view.image().size();
        }
        const QString name = QLatin1String(image.name);
        figure(QStringLiteral("image_shown_ms_p50.") + name, percentile(shown, 0.5), "ms");
        figure(QStringLiteral("image_shown_ms_max.") + name, *std::max_element(shown.begin(), shown.end()), "ms");
        // The longer side of the image the view holds, which can be smaller than the file's when
        // it was decoded at a reduced size.
        figure(QStringLiteral("image_decoded_px.") + name, std::max(decoded.width(), decoded.height()), "px");
        figure(QStringLiteral("image_rss_peak_over_baseline_mib.") + name, peak, "MiB");
        figure(QStringLiteral("gui_stall_max.image.") + name, stall, "ms");
    }
    for (const ImageCase& image : cases) QFile::remove(image.path);
}

// Times zoom and pan frames on one view that stays open, each frame being one wheel event and the
// repaint after it.
void runZoomPhase(const PreviewBenchOptions& options) {
    // The largest image the preview decodes (m = 4096), as the decoder hands it over.
    const QImage image = photo(4096, 4096).convertToFormat(QImage::Format_RGB32);
    ZoomableImageView view;
    view.setImage(image);
    view.resize(864, 560);
    view.show();
    // Serves the events of showing the view here, so that they do not fall into the first timed
    // frame.
    QCoreApplication::processEvents();
    const QPointF centre(432, 280);
    std::vector<double> zoom;
    std::vector<double> pan;
    for (int frame = 0; frame < options.frames; ++frame) {
        // Ctrl with the wheel, in then out about a point off the centre.
        const int notch = (frame / 20) % 2 == 0 ? 120 : -120;
        QWheelEvent zoomWheel(centre + QPointF(100, -60), view.mapToGlobal(centre + QPointF(100, -60)), QPoint(),
                              QPoint(0, notch), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        auto start = Clock::now();
        // sendEvent() runs the handler before it returns and repaint() paints at once, so the
        // sample holds both; update() would only queue the paint.
        QCoreApplication::sendEvent(&view, &zoomWheel);
        view.repaint();
        zoom.push_back(msSince(start));
        // The wheel alone pans, by pixels as a touchpad sends them.
        const QPoint step((frame % 7) - 3, (frame / 7) % 2 == 0 ? 12 : -12);
        QWheelEvent panWheel(centre, view.mapToGlobal(centre), step, step * 4, Qt::NoButton, Qt::NoModifier,
                             Qt::ScrollUpdate, false);
        start = Clock::now();
        QCoreApplication::sendEvent(&view, &panWheel);
        view.repaint();
        pan.push_back(msSince(start));
    }
    figure("zoom_frame_ms_p95", percentile(zoom, 0.95), "ms");
    figure("pan_frame_ms_p95", percentile(pan, 0.95), "ms");
}

// Times the list from building the view to its first paint, then scrolls it frame by frame.
void runFilesPhase(const PreviewBenchOptions& options) {
    ClipListItem item;
    item.id = 1;
    item.contentId = 1;
    item.isFile = true;
    item.isFullyHydrated = true;
    QList<QUrl> urls;
    urls.reserve(options.files);
    // 500 paths per folder: i = 1234 gives batch-2/photo-001234.jpg. The list is built before the
    // clock and the stall meter start.
    for (int i = 0; i < options.files; ++i)
        urls.append(QUrl::fromLocalFile(QStringLiteral("/home/user/Projects/kavra-assets/batch-%1/photo-%2.jpg")
                                            .arg(i / 500)
                                            .arg(i, 6, 10, QLatin1Char('0'))));
    item.fileURLs = urls;
    item.displayTitle = QStringLiteral("%1 files").arg(options.files);
    StallMeter stalls;
    stalls.start();
    const auto start = Clock::now();
    PreviewFileView view(item);
    applyTheme(&view, Theme::light());
    view.resize(720, 480);
    PaintProbe probe(PaintProbe::inside(&view));
    view.show();
    waitFor(
        [&] {
            // Looked up again on each try, so the wait does not depend on the constructor having
            // made the list already.
            auto* list = view.findChild<PreviewFileList*>();
            return list && probe.painted();
        },
        "the file list is painted");
    figure("files_first_paint_ms", msSince(start), "ms");
    figure("gui_stall_max.files_load", stalls.stop(), "ms");
    auto* list = view.findChild<PreviewFileList*>();
    QScrollBar* bar = list->verticalScrollBar();
    // Also guards the jumps below, whose modulo by the maximum would divide by zero on a list that
    // does not scroll.
    check(bar->maximum() > 0, "the list scrolls");
    std::vector<double> frames;
    std::mt19937 random(3);
    // One frame in ten is a jump, 12 of the default 120, so if jumps are the slowest frames the
    // 95th percentile falls among them.
    for (int frame = 0; frame < options.frames; ++frame) {
        const auto frameStart = Clock::now();
        // Mostly wheel steps, now and then a jump as a dragged thumb makes.
        if (frame % 10 == 9)
            bar->setValue(int(random() % uint(bar->maximum())));
        else
            bar->setValue(bar->value() + 3 * bar->singleStep());
        // Paints the viewport at once, so the frame's time includes drawing the rows and not just
        // moving the bar.
        list->viewport()->repaint();
        frames.push_back(msSince(frameStart));
    }
    figure("files_scroll_frame_ms_p95", percentile(frames, 0.95), "ms");
}

}  // namespace kavra::bench
