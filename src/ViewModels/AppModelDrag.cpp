// The drag payload of a history row.

#include "Platform/ImageTranscoder.h"
#include "Services/Clipboard/PreparedPasteboardContent.h"
#include "Services/Security/EncryptionManaging.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/ClipDragMimeData.h"

namespace kavra {

QMimeData* AppModel::itemProviderForDrag(const ClipListItem& item) {
    if (item.hasImage) {
        // Never resolved: everything the conversion needs is on the row.
        std::shared_ptr<EncryptionManaging> vault = dependencies_.encryptionManager;
        if (!vault) vault = std::make_shared<PlainEncryptionManager>();
        std::shared_ptr<const ImageTranscoder> transcoder = dependencies_.imageTranscoder;
        if (!transcoder) transcoder = makeQtImageTranscoder();
        return new ClipDragMimeData([imageURL = item.imageURL, preview = item.imagePreview, vault, transcoder] {
            return makeDragImageTIFFData(imageURL, preview, *vault, *transcoder);
        });
    }
    const ClipListItem resolved = resolveEventItem(item);
    auto* data = new QMimeData;
    if (resolved.isFile) {
        std::optional<QUrl> url = resolved.fileURL;
        if (!url && resolved.fileURLs && !resolved.fileURLs->isEmpty()) url = resolved.fileURLs->first();
        if (url) {
            // One file only, even for a clip of several.
            data->setUrls({*url});
            return data;
        }
    }
    data->setText(resolved.textContent.value_or(resolved.displayTitle));
    return data;
}

}  // namespace kavra
