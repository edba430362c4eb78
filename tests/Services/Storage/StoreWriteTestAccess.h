#pragma once

// Access of the sealing, blob, rich-type and recording tests to the store's
// queue-internal routines. Each member enters the store queue once, except
// the *OnQueue ones, which only run inside a transaction body.

#include "Services/Storage/ClipStore.h"
#include "Services/Storage/SQLiteStatement.h"

#include <functional>
#include <utility>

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
    // While held, the slices that write a large text's full-text rows wait.
    void holdFullTextSlices(bool held) {
        store_.dbQueue_.sync([&] {
            store_.fullTextSlices_->held = held;
            if (!held) store_.queueFullTextSlice();
        });
    }
    // One slice now, held or not.
    void runFullTextSlice() {
        store_.dbQueue_.sync([&] {
            const bool held = std::exchange(store_.fullTextSlices_->held, false);
            store_.runFullTextSlice();
            store_.fullTextSlices_->held = held;
        });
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
    ClipStore& store_;
};

}  // namespace kavra
