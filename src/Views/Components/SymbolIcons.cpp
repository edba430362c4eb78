#include "Views/Components/SymbolIcons.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QTemporaryDir>

namespace kavra {
namespace {

QString symbolPath(const QString& name) { return QStringLiteral(":/symbols/%1.svg").arg(name); }

}  // namespace

bool hasSymbol(const QString& name) { return QFile::exists(symbolPath(name)); }

namespace {

// How much of each pixel the symbol covers at one size, whatever its tint: a
// colour animation asks for a new tint every frame, and drawing the SVG again
// for each cost most of such a frame's paint.
QImage symbolCoverage(const QString& name, int pixels) {
    static QCache<QString, QImage> masks(4 * 1024 * 1024);
    const QString key = QStringLiteral("%1:%2").arg(name).arg(pixels);
    if (const QImage* found = masks.object(key)) return *found;
    QSvgRenderer renderer(symbolPath(name));
    if (!renderer.isValid()) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    // Black marks take the tint; white cut-outs inside filled shapes become holes.
    QImage coverage(pixels, pixels, QImage::Format_Alpha8);
    for (int y = 0; y < pixels; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = coverage.scanLine(y);
        for (int x = 0; x < pixels; ++x) out[x] = uchar(qAlpha(line[x]) * (255 - qGray(line[x])) / 255);
    }
    masks.insert(key, new QImage(coverage), int(coverage.sizeInBytes()));
    return coverage;
}

}  // namespace

QPixmap symbolPixmap(const QString& name, const QColor& tint, int size, qreal devicePixelRatio) {
    // Views ask for the same few symbols at every build and theme change;
    // parsing and drawing the SVG each time cost milliseconds per view.
    const QString key = QStringLiteral("kavra-symbol:%1:%2:%3:%4")
                            .arg(name)
                            .arg(tint.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(size)
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    if (size <= 0) return {};
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    const QImage coverage = symbolCoverage(name, pixels);
    if (coverage.isNull()) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    for (int y = 0; y < pixels; ++y) {
        const uchar* in = coverage.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixels; ++x) line[x] = qRgba(tint.red(), tint.green(), tint.blue(), in[x] * tint.alpha() / 255);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QString symbolImageFile(const QString& name, const QColor& tint, int size) {
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("kavra-symbols-XXXXXX")));
    if (!folder.isValid()) return {};
    const QString path =
        folder.filePath(QStringLiteral("%1-%2-%3.png").arg(name, tint.name(QColor::HexArgb).mid(1)).arg(size));
    if (QFileInfo::exists(path)) return path;
    const QPixmap pixmap = symbolPixmap(name, tint, size, 2.0);
    if (pixmap.isNull() || !pixmap.toImage().save(path, "PNG")) return {};
    return path;
}

QIcon symbolIcon(const QString& name, const QColor& tint, int size) {
    QIcon icon;
    icon.addPixmap(symbolPixmap(name, tint, size, 2.0));
    return icon;
}

}  // namespace kavra
