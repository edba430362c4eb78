// Application icons from desktop entries and icon themes.
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/ImageDecoder.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Platform/PngEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QThread>

namespace kavra {
namespace {

// Sizes in the order they are tried, not sorted: 64 first, then larger ones, with small ones as
// fallbacks. The requested size plays no part, so a folder holding only 48 and 256 gives the 256
// file.
constexpr int hicolorSizes[] = {64, 128, 256, 48, 96, 512, 32};

// Only the icon value leaves this function, so the entry is read with an empty id. An entry
// without an "Icon" value counts the same as an unreadable one.
std::optional<QString> iconKeyOfEntry(const QString& path) {
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path, QString());
    if (!entry || entry->icon.isEmpty()) return std::nullopt;
    return entry->icon;
}

// In the format the file's name declares; null when it declares none.
QImage readImage(const QString& path, int size) {
    ImageDecoder decoder = ImageDecoder::ofFile(path);
    if (!decoder.canDecode()) return {};
    QImageReader& reader = decoder.reader();
    reader.setAutoTransform(true);
    // The size is asked for before any pixels are decoded. For size 32 the limit is 128, so a 512
    // × 256 picture is decoded at 128 × 64; one whose size the reader cannot tell is decoded in
    // full.
    const QSize declared = reader.size();
    // Large pictures are decoded at reduced scale; the icon is small anyway.
    if (declared.isValid() && (declared.width() > 4 * size || declared.height() > 4 * size))
        reader.setScaledSize(declared.scaled(4 * size, 4 * size, Qt::KeepAspectRatio));
    return reader.read();
}

// False as well when there is no application object or only a QCoreApplication, since the cast
// then gives null.
bool onGuiThread() {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

QStringList DesktopEntryAppIconProvider::defaultDataDirs() {
    QStringList dirs;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    dirs.append(home.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : home);
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty()) system = QStringLiteral("/usr/local/share:/usr/share");
    // Empty parts are skipped, as an empty folder would turn "/applications/" into a path from the
    // root: "/a::/b" adds just "/a" and "/b".
    for (const QString& dir : system.split(u':', Qt::SkipEmptyParts)) dirs.append(dir);
    return dirs;
}

DesktopEntryAppIconProvider::DesktopEntryAppIconProvider(QStringList dataDirs) : dataDirs_(std::move(dataDirs)) {}

std::optional<QString> DesktopEntryAppIconProvider::entryPath(const QString& appId) const {
    // The id becomes part of a file path, so it is checked before any path is built from it.
    if (!isLookupSafeAppId(appId)) return std::nullopt;
    for (const QString& dir : dataDirs_) {
        const QString entry = dir + QStringLiteral("/applications/") + appId + QStringLiteral(".desktop");
        if (QFileInfo(entry).isFile()) return entry;
    }
    return std::nullopt;
}

std::optional<QString> DesktopEntryAppIconProvider::iconName(const QString& appId) const {
    const std::optional<QString> entry = entryPath(appId);
    if (!entry) return std::nullopt;
    // The first entry found decides: when it has no icon, later data folders are not asked.
    return iconKeyOfEntry(*entry);
}

std::optional<QByteArray> DesktopEntryAppIconProvider::iconPNGData(const QString& appId, int size) const {
    const std::optional<QString> icon = iconName(appId);
    if (!icon) return std::nullopt;
    if (QFileInfo(*icon).isAbsolute()) return squareIconPNG(readImage(*icon, size), size);
    // A name, not a path: names with folder parts are not followed.
    if (!isLookupSafeAppId(*icon)) return std::nullopt;
    // Pixmaps belong to the GUI thread; elsewhere the theme folders are read directly.
    if (onGuiThread()) {
        const QIcon themed = QIcon::fromTheme(*icon);
        // A name the theme does not know falls through to the folder search below.
        if (!themed.isNull()) return squareIconPNG(themed.pixmap(size, size).toImage(), size);
    }
    // Folder precedence outranks size: a 32 pixel icon in the first folder wins over a 64 pixel
    // one in the second. A folder's "pixmaps" comes after all its hicolor sizes.
    for (const QString& dir : dataDirs_) {
        for (const int pixels : hicolorSizes) {
            const QString path = QStringLiteral("%1/icons/hicolor/%2x%2/apps/%3.png").arg(dir).arg(pixels).arg(*icon);
            if (QFileInfo(path).isFile()) return squareIconPNG(readImage(path, size), size);
        }
        const QString pixmap = dir + QStringLiteral("/pixmaps/") + *icon + QStringLiteral(".png");
        if (QFileInfo(pixmap).isFile()) return squareIconPNG(readImage(pixmap, size), size);
    }
    return std::nullopt;
}

}  // namespace kavra
