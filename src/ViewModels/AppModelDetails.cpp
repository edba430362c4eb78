// What the views read about one clip (its full record, its thumbnail, its
// activity, recognized text and kept representations) and the applications of
// the history: each read off the main thread, taken only from the store that
// is still current.

#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/BlobFileReader.h"
#include "ViewModels/PreviewDetailRules.h"
#include "ViewModels/StoreWorkRunners.h"

#include <iostream>

namespace kavra {

std::shared_ptr<const BlobFileReader> AppModel::blobFileReader() const {
    return std::make_shared<const BlobFileReader>(dependencies_.encryptionManager);
}

// Run when a background answer arrives, before it touches the model. The store pointer is only
// compared, never dereferenced, so it may name a store that has already been destroyed.
bool AppModel::isCurrentStoreAnswer(const ClipStoring* store, std::uint64_t generation, StoreAnswerTest test) const {
    // The generation moves with every store assignment and lock change, so
    // comparing the address cannot match a later store at the same address.
    if (!isUnlocked() || clipboardStoreGeneration_ != generation || !store_ || store_.get() != store) return false;
    // During a migration import a lookup answer still passes, while an ingestTarget answer is
    // refused even though store and generation match.
    return test == StoreAnswerTest::lookup || !isMigrationImportActive();
}

// Runs a read against the current store and hands its result to the completion. A locked model, a
// failed read and an outdated answer all arrive as T{}, so a caller cannot tell them from a
// genuinely empty result, and T must be default constructible.
template <typename T>
void AppModel::runStoreLookup(StoreAnswerTest test, std::function<T(ClipStoring&)> work,
                              std::function<void(T)> completion) {
    if (!isUnlocked() || !store_) {
        // Here the completion runs before this function returns, so callers must have their own
        // state ready before they call.
        completion(T{});
        return;
    }
    std::shared_ptr<ClipStoring> store = store_;
    // Taken before the capture below moves the shared pointer away; afterwards store.get() would
    // be null and no answer would match.
    const ClipStoring* identity = store.get();
    const std::uint64_t generation = clipboardStoreGeneration_;
    // The resumption keeps only the address: the last reference of a store
    // must never be dropped on the main thread.
    storeWorkRunners_->runStoreWork<T>(
        this, "event details",
        [store = std::move(store), work = std::move(work)]() mutable -> T {
            // Caught inside the work, so a failed read becomes an ordinary T{} that still goes
            // through the check below.
            try {
                return work(*store);
            } catch (const std::exception& error) {
                std::cerr << "Store look-up failed: " << error.what() << std::endl;
                return T{};
            }
        },
        [this, identity, generation, test, completion = std::move(completion)](T value) {
            // An outdated value is replaced, not silently dropped, so the caller still hears back
            // and can end its waiting state.
            if (!isCurrentStoreAnswer(identity, generation, test)) return completion(T{});
            completion(std::move(value));
        });
}

void AppModel::fetchEventDetails(EventDetailsRequest request,
                                 std::function<void(std::optional<ClipListItem>)> completion) {
    // Tested before the cache, so a locked model does not hand out details cached earlier.
    if (!isUnlocked() || !store_) return completion(std::nullopt);
    const std::int64_t eventId = request.eventId;
    if (request.useCache == DetailsCacheUse::allowed) {
        if (const auto cached = eventDetailsCache_.value(eventId)) return completion((*cached)->item);
    }
    runStoreLookup<std::optional<ClipListItem>>(
        StoreAnswerTest::ingestTarget, [eventId](ClipStoring& store) { return store.fetchEvent(eventId); },
        [this, eventId, completion = std::move(completion)](std::optional<ClipListItem> item) {
            // Only a row whose id matches the request is cached; any other is still passed on. An
            // outdated answer arrives here as nullopt and so never enters the cache.
            if (item && item->id == eventId) {
                // At least 1, because a negative estimate cast to size_t would become huge: 0 or
                // -1 gives 1, while 2048 stays 2048.
                const auto cost = static_cast<std::size_t>(std::max<qint64>(1, item->estimatedCacheCost()));
                eventDetailsCache_.insert(eventId, std::make_shared<const ClipListItemBox>(*item), cost);
            }
            completion(std::move(item));
        });
}

// Asks the store only for an image clip that has no thumbnail URL yet; the other cases are
// answered at once. The item is not changed, so the caller has to use the URL it receives.
void AppModel::backfillImageThumbnail(const ClipListItem& item, std::function<void(std::optional<QUrl>)> completion) {
    if (!isUnlocked() || !item.hasImage) return completion(std::nullopt);
    if (item.imageThumbnailURL) return completion(item.imageThumbnailURL);
    const std::int64_t contentId = item.contentId;
    runStoreLookup<std::optional<QUrl>>(
        StoreAnswerTest::ingestTarget,
        [contentId](ClipStoring& store) { return store.backfillImageThumbnail(contentId); }, std::move(completion));
}

void AppModel::fetchActivityLog(std::int64_t contentId, int limit,
                                std::function<void(QList<ClipActivityLogItem>)> completion) {
    runStoreLookup<QList<ClipActivityLogItem>>(
        StoreAnswerTest::lookup,
        [contentId, limit](ClipStoring& store) { return store.fetchActivityLog(contentId, limit); },
        std::move(completion));
}

void AppModel::fetchPreviewOCRText(PreviewOCRTextRequest request,
                                   std::function<void(std::optional<QString>)> completion) {
    runStoreLookup<std::optional<QString>>(
        StoreAnswerTest::lookup,
        [request](ClipStoring& store) -> std::optional<QString> {
            // An error here leaves the whole read and yields nothing, without trying the content
            // text. A missing event is no error: it counts as no recognized text and falls through
            // to the content.
            std::optional<ClipListItem> event = store.fetchEvent(request.eventId);
            if (std::optional<QString> recognized = previewTrimmedOCR(event ? event->ocrText : std::nullopt))
                return recognized;
            // A failure of this second read means no text and, unlike other failed reads, is not
            // logged.
            try {
                return previewTrimmedOCR(store.getContentText(request.contentId));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        },
        std::move(completion));
}

void AppModel::fetchRichTypes(std::int64_t contentId, std::function<void(QList<RichTypeEntry>)> completion) {
    runStoreLookup<QList<RichTypeEntry>>(
        StoreAnswerTest::lookup, [contentId](ClipStoring& store) { return store.fetchRichTypes(contentId); },
        std::move(completion));
}

void AppModel::fetchAppCapturePolicySuggestions(int limit, std::function<void(QList<SearchAppSuggestion>)> completion) {
    // Asks for at least one row: 0 or -5 becomes 1, 20 stays 20.
    const int asked = std::max(1, limit);
    runStoreLookup<QList<SearchAppSuggestion>>(
        StoreAnswerTest::lookup,
        [asked](ClipStoring& store) { return store.fetchSearchAppSuggestions(QString(), asked); },
        std::move(completion));
}

}  // namespace kavra
