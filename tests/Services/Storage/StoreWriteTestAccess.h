#pragma once

// Access of the sealing, blob, rich-type and recording tests to the store's
// queue-internal routines. Each member enters the store queue once, except
// the *OnQueue ones, which only run inside a transaction body.

#include "Services/Storage/ClipStore.h"
#include "Services/Storage/SQLiteStatement.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kavra {

class ClipStoreWriteTestAccess {
public:
    explicit ClipStoreWriteTestAccess(ClipStore& store) : store_(store) {}

    // Any store call first writes the full-text rows that recorded copies held back.
    void catchUpFullText() {
        store_.onQueue([] {});
    }
    // As a crash would: the held-back rows are gone, their copies committed.
    void forgetHeldBackFullText() {
        store_.dbQueue_.sync([&] { store_.heldBackFullText_.clear(); });
    }
    // While held, the slices that write a large text's full-text rows wait;
    // let go, the one that waited is put on the queue.
    void holdFullTextSlices(bool held) {
        store_.dbQueue_.sync([&] {
            if (held) {
                if (!store_.postFullTextSlice_.target<HeldSlices>())
                    store_.postFullTextSlice_ = HeldSlices{std::make_shared<std::vector<std::function<void()>>>()};
                return;
            }
            const HeldSlices* holding = store_.postFullTextSlice_.target<HeldSlices>();
            if (!holding) return;
            const std::shared_ptr<std::vector<std::function<void()>>> waiting = holding->waiting;
            store_.postFullTextSlice_ = [&store = store_](std::function<void()> item) {
                store.dbQueue_.async(std::move(item));
            };
            for (std::function<void()>& item : *waiting) store_.dbQueue_.async(std::move(item));
        });
    }
    // One slice now, held or not.
    void runFullTextSlice() {
        store_.dbQueue_.sync([&] { store_.runFullTextSlice(); });
    }
    std::optional<QString> encodePreviewText(const std::optional<QString>& text) {
        return store_.onQueue([&] { return store_.encodePreviewTextForStorage(text); });
    }
    std::optional<QString> decodePreviewText(const std::optional<QString>& stored) {
        return store_.onQueue([&] { return store_.decodePreviewTextFromStorage(stored); });
    }
    // decodeTextColumn of one value bound as a blob (or NULL for none).
    std::optional<QString> decodeTextColumn(const std::optional<QByteArray>& stored) {
        return store_.onQueue([&] {
            SQLiteStatement statement = store_.prepare("SELECT ?;", ClipStoreErrorCode::prepare, "prepare test");
            statement.bindBlob(1, stored);
            statement.step();
            return store_.decodeTextColumn(statement, 0);
        });
    }
    std::optional<QString> metaValue(const QString& key) {
        return store_.onQueue([&] { return store_.metaValue(key); });
    }
    void runTransaction(const std::function<void()>& body) {
        store_.onQueue([&] { store_.runTransaction(body); });
    }
    void storeImageOnQueue(qint64 contentId, const QByteArray& data) { store_.storeImage(contentId, data); }
    void storeImage(qint64 contentId, const QByteArray& data) {
        store_.onQueue([&] { store_.storeImage(contentId, data); });
    }
    void replaceRichTypes(qint64 contentId, const QList<RichTypeInput>& types) {
        runTransaction([&] { store_.replaceRichTypesImpl(contentId, types); });
    }
    std::vector<QString> imagePaths(qint64 contentId) {
        return store_.onQueue([&] { return store_.getImagePathsImpl(contentId); });
    }
    ClipStore::ImageAndThumbnailPaths imageAndThumbnailPaths(qint64 contentId) {
        return store_.onQueue([&] { return store_.getImageAndThumbnailPathsImpl(contentId); });
    }
    // Runs on the backfill's thread just before it renames its thumbnail file into place.
    void beforeBackfillReplace(std::function<void()> step) { store_.beforeBackfillReplace_ = std::move(step); }
    std::optional<qint64> cachedEventCount() {
        return store_.onQueue([&] { return store_.cachedEventCount_; });
    }
    void setCachedEventCount(std::optional<qint64> count) {
        store_.onQueue([&] { store_.cachedEventCount_ = count; });
    }

private:
    // Keeps what would have gone on the queue.
    struct HeldSlices {
        std::shared_ptr<std::vector<std::function<void()>>> waiting;
        void operator()(std::function<void()> item) const { waiting->push_back(std::move(item)); }
    };

    ClipStore& store_;
};

}  // namespace kavra
