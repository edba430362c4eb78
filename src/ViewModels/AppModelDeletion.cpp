// Deleting a clip from the history: its rows leave both lists at once, the
// store deletes in the background, and the model then tidies up after it.

#include "Models/LanguageManager.h"
#include "Services/Storage/ClipStoreError.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/StoreWorkRunners.h"

namespace kavra {

void AppModel::deleteClip(const ClipListItem& item) {
    if (!isUnlocked() || !store_) return;
    std::shared_ptr<ClipStoring> store = store_;
    const ClipStoring* identity = store.get();
    const std::uint64_t generation = clipboardStoreGeneration_;
    const std::int64_t contentId = item.contentId;
    mainResults_->removeItems(contentId);
    sidebarResults_->removeItems(contentId);
    storeWorkRunners_->runStoreWork<std::optional<QString>>(
        this, "deletion",
        [store = std::move(store), contentId]() mutable -> std::optional<QString> {
            try {
                store->deleteContent(contentId);
                return std::nullopt;
            } catch (const ClipStoreError& error) {
                return error.description();
            } catch (const std::exception& error) {
                return QString::fromUtf8(error.what());
            }
        },
        [this, identity, generation, contentId](std::optional<QString> failure) {
            // A store switched, locked or migrating meanwhile: nothing here
            // belongs to it any more.
            if (!isCurrentStoreAnswer(identity, generation, StoreAnswerTest::ingestTarget)) return;
            if (failure) {
                showTransientError(localized("Delete failed: %@", {*failure}));
                // The store still holds the clip: a recent list shows it again.
                refreshRecentResultsForActiveSurfaces();
                return;
            }
            removeSensitiveContentMark(contentId);
            eventDetailsCache_.clear();
            PasteQueue queue = pasteQueue();
            queue.removeContent(contentId);
            setPasteQueue(std::move(queue));
            refreshRecentResultsForActiveSurfaces();
        });
}

}  // namespace kavra
