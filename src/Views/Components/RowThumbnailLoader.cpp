/*
 * Turns image files into small pixmaps without blocking the main thread. load() gives the
 * requester a new token, answers from the cache if it can, and otherwise queues a pool job that
 * reads and decodes the file. The job posts its image back to the loader's own thread, where
 * publish() converts, caches and announces it. The mutex guards the token counter and latest_,
 * which both threads consult to tell whether a request still counts. A failed read or decode ends
 * without a signal.
 */
#include "Views/Components/RowThumbnailLoader.h"

#include "Platform/ImageDecoder.h"
#include "ViewModels/BlobFileReader.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace kavra {

RowThumbnailLoader::RowThumbnailLoader(std::shared_ptr<const BlobFileReader> files, QObject* parent)
    : QObject(parent), files_(files ? std::move(files) : std::make_shared<const BlobFileReader>(nullptr)) {
    pool_.setMaxThreadCount(2);
}

// Running jobs call isCurrent(), which uses the mutex and latest_, and these members are destroyed
// before pool_. Clearing the tokens lets jobs stop early, and the wait keeps the members alive
// until the last one ends.
RowThumbnailLoader::~RowThumbnailLoader() {
    invalidateAll();
    pool_.waitForDone();
}

std::optional<QPixmap> RowThumbnailLoader::cached(const QString& path) { return cache_.value(path); }

std::optional<QPixmap> RowThumbnailLoader::load(qint64 requester, const QString& path, int maxPixelSize) {
    std::uint64_t token = 0;
    {
        std::lock_guard lock(mutex_);
        token = ++nextToken_;
        latest_.insert(requester, token);
    }
    if (std::optional<QPixmap> hit = cache_.value(path)) return hit;
    QPointer<RowThumbnailLoader> self(this);
    pool_.start([self, this, requester, token, path, maxPixelSize, files = files_] {
        // A request overtaken while it waited for a thread is dropped unread.
        if (!self || !isCurrent(requester, token)) return;
        const std::optional<QByteArray> data = files->read(path);
        if (!data) return;
        if (!isCurrent(requester, token)) return;
        const QImage image = decodeThumbnail(*data, maxPixelSize);
        if (image.isNull()) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, requester, token, path, image] {
                if (self) self->publish(requester, token, path, image);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void RowThumbnailLoader::cancel(qint64 requester) {
    std::lock_guard lock(mutex_);
    latest_.remove(requester);
}

void RowThumbnailLoader::invalidateAll() {
    {
        std::lock_guard lock(mutex_);
        latest_.clear();
    }
    cache_.clear();
}

void RowThumbnailLoader::waitForIdle() { pool_.waitForDone(); }

bool RowThumbnailLoader::isCurrent(qint64 requester, std::uint64_t token) const {
    std::lock_guard lock(mutex_);
    const auto found = latest_.constFind(requester);
    return found != latest_.constEnd() && *found == token;
}

void RowThumbnailLoader::publish(qint64 requester, std::uint64_t token, const QString& path, const QImage& image) {
    if (!isCurrent(requester, token)) return;
    {
        std::lock_guard lock(mutex_);
        latest_.remove(requester);
    }
    // QPixmap belongs to the GUI thread, which is why the job hands over a QImage and the
    // conversion waits until here.
    const QPixmap pixmap = QPixmap::fromImage(image);
    cache_.insert(path, pixmap, decodedCost(pixmap.size()));
    emit thumbnailReady(requester, path);
}

QImage RowThumbnailLoader::decodeThumbnail(const QByteArray& data, int maxPixelSize) {
    ImageDecoder decoder(data);
    if (!decoder.canDecode()) return {};
    QImageReader& reader = decoder.reader();
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid()) {
        // Orientation may swap the sides; the bound is on the longer one either way.
        reader.setScaledSize(downscaledSize(full, maxPixelSize));
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Catches images whose size was unknown before reading, so that no scaled size could be set on
    // the reader.
    if (std::max(image.width(), image.height()) > maxPixelSize) {
        const QSize target = downscaledSize(image.size(), maxPixelSize);
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QSize RowThumbnailLoader::downscaledSize(QSize size, int maxPixelSize) {
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxPixelSize || longer <= 0) return size;
    // For 400 × 200 and a bound of 100 the scale is 0.25, giving 100 × 50. For 1000 × 2 the
    // shorter side truncates to 0 and is raised to 1, so the result is never empty.
    const double scale = static_cast<double>(maxPixelSize) / longer;
    return QSize(std::max(1, static_cast<int>(size.width() * scale)),
                 std::max(1, static_cast<int>(size.height() * scale)));
}

std::size_t RowThumbnailLoader::decodedCost(QSize pixelSize) {
    if (pixelSize.width() < 1 || pixelSize.height() < 1) return 1;
    return static_cast<std::size_t>(pixelSize.width()) * static_cast<std::size_t>(pixelSize.height()) * 4;
}

}  // namespace kavra
