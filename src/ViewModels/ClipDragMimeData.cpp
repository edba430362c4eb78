/*
 * Runs an image conversion on a pool thread and passes its result to the drop through a mutex, a
 * condition variable and a done flag. A data request checks the type, waits for the flag, then
 * picks the PNG or the TIFF bytes.
 */
#include "ViewModels/ClipDragMimeData.h"

#include <QThreadPool>

namespace kavra {

ClipDragMimeData::ClipDragMimeData(std::function<std::optional<PasteboardImageData>()> conversion) {
    // The task shares ownership of the state, so it can still finish after the payload is
    // destroyed.
    QThreadPool::globalInstance()->start([state = conversion_, conversion = std::move(conversion)] {
        std::optional<PasteboardImageData> image = conversion();
        {
            std::lock_guard guard(state->lock);
            state->image = std::move(image);
            state->done = true;
        }
        state->finished.notify_all();
    });
}

QStringList ClipDragMimeData::formats() const { return {pngMimeType, tiffMimeType}; }

bool ClipDragMimeData::hasFormat(const QString& mimeType) const {
    return mimeType == pngMimeType || mimeType == tiffMimeType;
}

std::optional<PasteboardImageData> ClipDragMimeData::waitForImage() const {
    std::unique_lock guard(conversion_->lock);
    // Checking the flag covers a conversion that finished before the wait began, and spurious
    // wakeups.
    if (!conversion_->finished.wait_for(guard, conversionWaitLimit, [this] { return conversion_->done; }))
        return std::nullopt;
    return conversion_->image;
}

QVariant ClipDragMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    Q_UNUSED(type);
    if (!hasFormat(mimeType)) return {};
    const std::optional<PasteboardImageData> image = waitForImage();
    if (!image) return {};
    const QByteArray& bytes = mimeType == pngMimeType ? image->png : image->tiff;
    if (bytes.isEmpty()) return {};
    return bytes;
}

}  // namespace kavra
