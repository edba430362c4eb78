#pragma once

#include "Services/Clipboard/PreparedPasteboardContent.h"

#include <QMimeData>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kavra {

// The drag payload of an image clip. The conversion starts on the shared pool
// when the payload is made; a drop target's request for "image/png" or
// "image/tiff" (X11 asks synchronously, on the GUI thread) waits for it, so
// the GUI thread never reads, decrypts or decodes the image itself. A failed
// conversion gives the drop no data. Made and read on the main thread; the
// conversion holds only its own state, never the payload.
class ClipDragMimeData final : public QMimeData {
    Q_OBJECT
public:
    static inline const QString pngMimeType = QStringLiteral("image/png");
    static inline const QString tiffMimeType = QStringLiteral("image/tiff");
    // The longest a drop's request waits for the conversion.
    static constexpr std::chrono::seconds conversionWaitLimit{10};

    explicit ClipDragMimeData(std::function<std::optional<PasteboardImageData>()> conversion);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // Waits for the conversion (at most conversionWaitLimit); none when it failed.
    std::optional<PasteboardImageData> waitForImage() const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    struct Conversion {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::optional<PasteboardImageData> image;
    };
    std::shared_ptr<Conversion> conversion_ = std::make_shared<Conversion>();
};

}  // namespace kavra
