/*
 * Finds the pictures for history rows: file icons by type name through the icon theme, application
 * icons through a worker pool. An application missing from the cache is marked as in flight and
 * handed to the worker, while the caller gets the icon stored with the clip. The worker decodes to
 * a QImage and posts it back to the object's own thread, which fills the cache and emits
 * iconsChanged. Caches, in-flight set and counter are touched on that thread alone, so they need
 * no lock.
 */
#include "Views/Components/ClipRowIcons.h"

#include "Platform/AppIconProvider.h"
#include "Platform/ImageDecoder.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace kavra {

namespace {
constexpr int fileIconSize = 80;
constexpr int appIconPixels = 32;

// Our own symbol: a sheet with a folded corner.
QPixmap fileSymbol() {
    // The coordinates below are fixed for an 80 by 80 canvas; another fileIconSize needs a redrawn
    // sheet.
    QPixmap pixmap(fileIconSize, fileIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8E, 0x8E, 0x93), 3));
    painter.setBrush(QColor(0xF2, 0xF2, 0xF7));
    QPolygonF sheet({QPointF(18, 8), QPointF(50, 8), QPointF(64, 22), QPointF(64, 72), QPointF(18, 72)});
    painter.drawPolygon(sheet);
    painter.drawLine(QPointF(50, 8), QPointF(50, 22));
    painter.drawLine(QPointF(50, 22), QPointF(64, 22));
    return pixmap;
}
}  // namespace

ClipRowIcons::AppIconSource ClipRowIcons::iconsOf(std::shared_ptr<const AppIconProviding> icons) {
    // The captured shared pointer keeps the provider alive for as long as a copy of this function
    // exists, including the copy a running look-up holds. Without a provider each look-up finds
    // nothing.
    return [icons = std::move(icons)](const QString& appId, int size) -> std::optional<QByteArray> {
        if (!icons) return std::nullopt;
        return icons->iconPNGData(appId, size);
    };
}

ClipRowIcons::ClipRowIcons(AppIconSource source, QObject* parent) : QObject(parent), source_(std::move(source)) {
    // One thread, so look-ups run one after another.
    pool_.setMaxThreadCount(1);
}

// Waiting keeps the object alive until the last look-up has posted its result; results still
// queued then are dropped by Qt together with their receiver.
ClipRowIcons::~ClipRowIcons() { pool_.waitForDone(); }

ClipRowIcons& ClipRowIcons::shared() {
    static auto* icons = new ClipRowIcons(iconsOf(nullptr), QCoreApplication::instance());
    return *icons;
}

void ClipRowIcons::installSharedSource(AppIconSource source) {
    // Each look-up takes its own copy of the source, so one running keeps the old.
    shared().source_ = std::move(source);
}

std::optional<QPixmap> ClipRowIcons::fileIcon(const ClipListItem& item) {
    if (!item.isFile || !item.fileURL) return std::nullopt;
    // By name only: the path may be a FIFO or sit on a hung mount.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(item.fileURL->path(), QMimeDatabase::MatchExtension);
    // A directory gets a fixed key, so a folder named "photos.png" is not taken for a picture.
    const QString key = item.isDirectory ? QStringLiteral("inode/directory") : type.name();
    if (const auto found = fileIcons_.constFind(key); found != fileIcons_.constEnd()) return *found;
    QIcon icon = QIcon::fromTheme(item.isDirectory ? QStringLiteral("folder") : type.iconName());
    if (icon.isNull() && !item.isDirectory) icon = QIcon::fromTheme(type.genericIconName());
    const QPixmap pixmap = icon.isNull() ? fileSymbol() : icon.pixmap(fileIconSize, fileIconSize);
    fileIcons_.insert(key, pixmap);
    return pixmap;
}

std::optional<QPixmap> ClipRowIcons::appIcon(const ClipListItem& item) {
    if (item.appBundle && !item.appBundle->isEmpty()) {
        const QString key = QStringLiteral("bundle:") + *item.appBundle;
        // The outer optional says whether the application was looked up, the inner one whether it
        // has an icon. A known miss falls through to the stored icon without a new look-up.
        if (const std::optional<std::optional<QPixmap>> known = appIcons_.value(key)) {
            if (*known) return *known;
        } else if (!inFlight_.contains(key)) {
            // Marked before the worker starts, so repaints in the meantime start no second look-up
            // for this application.
            inFlight_.insert(key);
            ++appLookupCount_;
            QPointer<ClipRowIcons> self(this);
            pool_.start([self, source = source_, appId = *item.appBundle, key] {
                const std::optional<QByteArray> png = source(appId, appIconPixels);
                QImage image;
                if (png) image = ImageDecoder(*png, "png").read();
                if (!self) return;
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, key, image] {
                        if (!self) return;
                        self->inFlight_.remove(key);
                        std::optional<QPixmap> pixmap;
                        // The pixmap is made here because QPixmap belongs to the GUI thread; the
                        // worker hands over a QImage.
                        if (!image.isNull()) pixmap = QPixmap::fromImage(image);
                        self->appIcons_.insert(key, pixmap, 1);
                        emit self->iconsChanged();
                    },
                    Qt::QueuedConnection);
            });
        }
    }
    if (!item.appIconData) return std::nullopt;
    const QString identity =
        item.appBundle && !item.appBundle->isEmpty()
            ? *item.appBundle
            : item.appName.value_or(QStringLiteral("unknown")) + u'-' + QString::number(item.appIconData->size());
    const QString key = QStringLiteral("stored:") + identity;
    if (const std::optional<std::optional<QPixmap>> known = appIcons_.value(key)) return *known;
    std::optional<QPixmap> result;
    if (const QImage image = ImageDecoder(*item.appIconData).read(); !image.isNull())
        result = QPixmap::fromImage(image);
    appIcons_.insert(key, result, 1);
    return result;
}

}  // namespace kavra
