// Text recognition with every installed language: the engine's start
// (ocr_init_ms), a dense 1920×1080 text screenshot with the engine warm
// (ocr_ms.screen_1080p, p50), a 6000×4000 photo decoded down to 4000 px
// (ocr_ms.photo_4000px), the peak resident memory, and the resident memory
// before recognition and after the engine's idle release.
//
// Usage: kavra_ocr_bench [--runs N] [--idle-seconds S]
// (S is the wait after the last image; the engine is released after 60 s).

#include "Platform/Linux/TesseractTextRecognizer.h"

#include "TextPageImage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

const QString kLine = QStringLiteral("Invoice 2023/0042 dated 12.03.2023, order #48213, three items shipped today.");

// Kibibytes of the status line ("VmRSS:", "VmHWM:") of this process.
double statusMiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(key)) continue;
        return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int runs = 5;
    int idleSeconds = 70;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray flag = argv[i];
        if (flag == "--runs") runs = std::max(1, atoi(argv[i + 1]));
        if (flag == "--idle-seconds") idleSeconds = std::max(0, atoi(argv[i + 1]));
    }
    const QByteArray screen = encodedImage(textPageImage({1920, 1080}, 16, kLine), "png");
    const QByteArray photo = encodedImage(textPageImage({6000, 4000}, 60, kLine), "jpeg");
    const QByteArray small = encodedImage(textPageImage({400, 100}, 20, kLine), "png");

    const double rssBefore = statusMiB("VmRSS:");
    TesseractTextRecognizer recognizer;
    std::printf("ocr_languages %s\n", qPrintable(recognizer.languages().join(QLatin1Char('+'))));
    QElapsedTimer timer;
    timer.start();
    recognizer.recognizeText(small, {});
    std::printf("ocr_init_ms %lld\n", static_cast<long long>(timer.elapsed()));

    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i) {
        timer.restart();
        const std::optional<QString> text = recognizer.recognizeText(screen, {});
        times.push_back(timer.elapsed());
        if (!text) std::printf("warning: nothing recognized on the screenshot\n");
    }
    std::sort(times.begin(), times.end());
    const qint64 screenP50 = times[times.size() / 2];
    std::printf("ocr_ms.screen_1080p %lld\n", static_cast<long long>(screenP50));
    timer.restart();
    recognizer.recognizeText(photo, {});
    std::printf("ocr_ms.photo_4000px %lld\n", static_cast<long long>(timer.elapsed()));
    std::printf("ocr_peak_rss_mb %.1f\n", statusMiB("VmHWM:"));
    std::printf("ocr_rss_before_mb %.1f\n", rssBefore);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double rssAfter = statusMiB("VmRSS:");
    std::printf("ocr_rss_after_idle_mb %.1f (after %d s; engine loaded: %s)\n", rssAfter, idleSeconds,
                recognizer.isEngineLoaded() ? "yes" : "no");
    bool ok = screenP50 <= 5000;
    if (idleSeconds >= 61 && rssAfter - rssBefore > 30) ok = false;
    std::printf("%s\n", ok ? "targets met" : "TARGETS MISSED");
    return ok ? 0 : 1;
}
