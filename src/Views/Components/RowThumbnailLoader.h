#pragma once

#include "Platform/CostCache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace kavra {

class BlobFileReader;

// The image thumbnails of history rows: files read and opened (the model's
// BlobFileReader) and decoded at the requested size on a small pool of its own, kept as
// pixmaps in one cache shared by every list (300 entries, 24 MiB of pixels),
// keyed by the file's path. Each requester (a row) has one request at a
// time: a newer one makes the older stale, and stale requests are dropped
// before decoding and again before publishing. Main thread, except the
// static helpers (any thread).
class RowThumbnailLoader : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t cacheCountLimit = 300;
    static constexpr std::size_t cacheCostLimit = 24 * 1024 * 1024;

    // `files` null: plain regular files.
    explicit RowThumbnailLoader(std::shared_ptr<const BlobFileReader> files, QObject* parent = nullptr);
    ~RowThumbnailLoader() override;

    // The cached picture of a path, for any size.
    std::optional<QPixmap> cached(const QString& path);
    // Asks for the picture of `path` at `maxPixelSize` for `requester`.
    // Returns the cached picture at once when there is one (the requester's
    // older request becomes stale); otherwise starts a read and returns none,
    // and `thumbnailReady` follows when the picture was made.
    std::optional<QPixmap> load(qint64 requester, const QString& path, int maxPixelSize);
    // Drops the requester's pending request.
    void cancel(qint64 requester);
    // Empties the cache and makes every pending request stale (store
    // replaced or reset, vault locked: blob names repeat in a new store).
    void invalidateAll();
    // Waits for the pool (tests, shutdown).
    void waitForIdle();

    std::size_t cacheCount() const { return cache_.count(); }
    std::size_t cacheCost() const { return cache_.totalCost(); }

    // The image scaled into maxPixelSize × maxPixelSize (orientation applied,
    // decoding bounded by the reader's allocation limit); null when the bytes
    // are no image.
    static QImage decodeThumbnail(const QByteArray& data, int maxPixelSize);
    // The size of an image of `size` reduced to fit `maxPixelSize`; unchanged
    // when it already fits (or is empty).
    static QSize downscaledSize(QSize size, int maxPixelSize);
    // Four bytes a pixel, at least 1.
    static std::size_t decodedCost(QSize pixelSize);

signals:
    void thumbnailReady(qint64 requester, const QString& path);

private:
    bool isCurrent(qint64 requester, std::uint64_t token) const;
    void publish(qint64 requester, std::uint64_t token, const QString& path, const QImage& image);

    std::shared_ptr<const BlobFileReader> files_;
    QThreadPool pool_;
    CostCache<QString, QPixmap> cache_{cacheCostLimit, cacheCountLimit};
    mutable std::mutex mutex_;
    QHash<qint64, std::uint64_t> latest_;  // requester → its current token
    std::uint64_t nextToken_ = 0;
};

}  // namespace kavra
