// Text recognition of captured images: recognized on the model's ocrQueue,
// passed through the capture's sensitive-text handling, attached to the
// stored content.

#include "Platform/TextRecognizer.h"
#include "Services/Security/SensitiveContentDetector.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppModel.h"

#include <QPointer>
#include <QThreadPool>

#include <iostream>
#include <memory>
#include <utility>

namespace kavra {

namespace {

// The text to store under a handling; none when `skip` finds sensitive data.
std::optional<QString> recognizedTextForStorage(const QString& text, SensitiveContentHandling handling) {
    switch (handling) {
        case SensitiveContentHandling::record: return text;
        case SensitiveContentHandling::mask: return SensitiveContentDetector::maskSensitiveData(text);
        case SensitiveContentHandling::skip:
            if (SensitiveContentDetector::containsSensitiveData(text)) return std::nullopt;
            return text;
    }
    return text;
}

}  // namespace

void AppModel::recognizeCapturedImage(ImageRecognitionRequest request) {
    std::shared_ptr<TextRecognizer> recognizer = dependencies_.textRecognizer;
    if (!recognizer || !request.store) return;
    const RecognitionCancellation cancellation{.epoch = recognitionEpoch_.get(),
                                               .expected = recognitionEpoch_->load(std::memory_order_acquire)};
    QPointer<AppModel> model(this);
    // Held weakly: a recognition left running at a quit must not keep the
    // store from closing.
    std::weak_ptr<ClipStoring> weakStore = std::exchange(request.store, nullptr);
    ocrQueue_.async([model, recognizer, epoch = recognitionEpoch_, cancellation, weakStore,
                     request = std::move(request)] {
        // `epoch` keeps the counter the cancellation reads alive with the block.
        std::optional<QString> text = recognizer->recognizeText(request.data, cancellation);
        if (!text || text->isEmpty() || cancellation.isCancelled()) return;
        std::optional<QString> stored = recognizedTextForStorage(*text, request.sensitiveHandling);
        if (!stored) return;
        postToMainThread([model, weakStore, generation = request.storeGeneration, contentId = request.contentId,
                          stored = std::move(*stored)] {
            const std::shared_ptr<ClipStoring> store = weakStore.lock();
            if (!model || !model->isCurrentClipboardIngestTarget(store, generation)) return;
            QThreadPool::globalInstance()->start([model, store, generation, contentId, stored] {
                bool attached = false;
                try {
                    attached = store->attachExtractedText(contentId, stored);
                } catch (const std::exception& error) {
                    std::cout << "OCR indexing failed: " << error.what() << std::endl;
                    return;
                }
                if (!attached) return;
                postToMainThread([model, store, generation, contentId] {
                    if (!model || !model->isCurrentClipboardIngestTarget(store, generation)) return;
                    model->invalidateSensitiveItemCache(contentId);
                    model->refreshRecentResultsForActiveSurfaces();
                });
            });
        });
    });
}

}  // namespace kavra
