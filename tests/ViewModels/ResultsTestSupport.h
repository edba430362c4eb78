#pragma once

// What the result-list tests share: a real plain store in a scratch folder,
// opened, filled and closed off the GUI thread (the store guard is armed);
// a store wrapper that counts calls and can hold one chosen call at a gate;
// and a way to let the controller's work and its posted results run.

#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStore.h"
#include "support/PumpEvents.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavra::test {

// Runs body on a thread of its own and waits for it.
inline void offGuiThread(const std::function<void()>& body) {
    std::thread worker(body);
    worker.join();
}

// Forwards every call to a real store. Counts the calls by name, keeps the
// execution contexts the searches were given, and holds the next call of a
// chosen operation until released.
class GatedStore final : public ClipStoring {
public:
    explicit GatedStore(std::shared_ptr<ClipStoring> inner) : inner_(std::move(inner)) {}

    // The next call of `operation` waits at the gate.
    void hold(const std::string& operation);
    // Waits (up to ten seconds) until a held call is waiting; false otherwise.
    bool waitUntilHeld();
    // Waits (up to ten seconds) until `operation` was called; false otherwise.
    bool waitUntilCalled(const std::string& operation);
    void release();
    // Whether a held call is waiting now.
    bool isHeld() const;
    int calls(const std::string& operation) const;
    int searchCalls() const { return calls("prepareSearchContext"); }
    std::vector<std::shared_ptr<SearchExecutionContext>> executions() const;
    // Every call of `operation` from now on takes at least `each` (a slow disk).
    void slowDown(const std::string& operation, std::chrono::milliseconds each);
    // Makes the next call of `operation` throw `error` instead of reading.
    void failNext(const std::string& operation, const ClipStoreError& error);
    // Changes every prepared search page before it is returned (any thread).
    void rewritePages(std::function<void(SearchEventsPage&)> rewrite);
    // Changes every event fetchEvent returns (any thread).
    void rewriteEvents(std::function<void(std::optional<ClipListItem>&)> rewrite);

    RecordCopyResult recordCopy(const RecordCopyRequest& request) override;
    ClipImportCopyWriteResult recordCopyForImport(const RecordCopyRequest& request) override;
    bool attachExtractedText(qint64 contentId, const QString& text) override;
    void setContentSensitive(qint64 contentId, bool isSensitive) override;
    qint64 recordCopy(const RecordEventRequest& request) override;
    qint64 recordPaste(const RecordEventRequest& request) override;
    ClipImportEventWriteResult recordPasteForImport(const RecordEventRequest& request) override;
    QList<ImportClipResult> importBatch(const QList<MigratableClip>& clips, qint64 fallbackTime) override;
    bool eventExists(const QString& externalId) override;
    QList<ClipListItem> fetchRecentEvents(int limit, int offset, ClipSortMode sortMode,
                                          ClipFilterMode filterMode) override;
    QList<ClipListItem> fetchRecentEvents(const std::optional<SearchEventCursor>& after, int limit,
                                          ClipSortMode sortMode, ClipFilterMode filterMode) override;
    std::optional<ClipListItem> fetchEvent(qint64 eventId) override;
    ContextEvents fetchContextEvents(qint64 around, qint64 eventTime, int limitBefore, int limitAfter,
                                     ClipSortMode sortMode, ClipFilterMode filterMode) override;
    QList<ClipActivityLogItem> fetchActivityLog(qint64 contentId, int limit) override;
    std::optional<QString> getContentText(qint64 contentId) override;
    QList<ClipListItem> searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                     ClipFilterMode filterMode) override;
    QList<ClipListItem> searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                     ClipFilterMode filterMode,
                                     const std::shared_ptr<SearchExecutionContext>& execution) override;
    SearchPreparedContext prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                               ClipFilterMode filterMode, int verificationLimit,
                                               const std::shared_ptr<SearchExecutionContext>& execution) override;
    SearchPreparedContext prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                               ClipFilterMode filterMode, int verificationLimit, int firstPageRows,
                                               const std::shared_ptr<SearchExecutionContext>& execution) override;
    QList<ClipListItem> searchEvents(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                     int limit, ClipSortMode sortMode, ClipFilterMode filterMode,
                                     const std::shared_ptr<SearchExecutionContext>& execution) override;
    SearchEventsPage searchEventsPage(const SearchQueryPlan& plan, const std::optional<SearchEventCursor>& after,
                                      int limit, ClipSortMode sortMode, ClipFilterMode filterMode,
                                      const std::shared_ptr<SearchExecutionContext>& execution) override;
    SearchEventsPage searchEventsPage(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                      const std::optional<SearchEventCursor>& after, int limit, ClipSortMode sortMode,
                                      ClipFilterMode filterMode,
                                      const std::shared_ptr<SearchExecutionContext>& execution) override;
    QList<SearchAppSuggestion> fetchSearchAppSuggestions(const QString& filter, int limit) override;
    void deleteContent(qint64 contentId) override;
    PruneResult pruneEvents(qint64 olderThan) override;
    void handleVaultLock() override;
    void handleVaultUnlock() override;
    void storeRichTypes(qint64 contentId, const QList<RichTypeInput>& types) override;
    QList<RichTypeEntry> fetchRichTypes(qint64 contentId) override;
    std::optional<QUrl> backfillImageThumbnail(qint64 contentId) override;
    qint64 streamMigrationClips(const std::function<void(const MigratableClip&)>& handler) override;
    qint64 countMigrationClips() override;
    void prepareMigrationExportUsingCurrentEncryptionState() override {
        inner_->prepareMigrationExportUsingCurrentEncryptionState();
    }
    void wipeMigrationExportKey() override { inner_->wipeMigrationExportKey(); }
    qint64 migrationExportSkippedPayloadCount() const override { return inner_->migrationExportSkippedPayloadCount(); }
    qint64 migrationExportRequiredPayloadFailureCount() const override {
        return inner_->migrationExportRequiredPayloadFailureCount();
    }
    void checkpointDurably() override {
        pass("checkpointDurably");
        inner_->checkpointDurably();
    }
    void stopLongWork() override {
        pass("stopLongWork");
        inner_->stopLongWork();
    }
    void setOnPutOffIndexingDone(std::function<void()> searchable) override {
        inner_->setOnPutOffIndexingDone(std::move(searchable));
    }

private:
    void pass(const std::string& operation, const std::shared_ptr<SearchExecutionContext>& execution = nullptr);

    std::shared_ptr<ClipStoring> inner_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, int> calls_;
    std::vector<std::shared_ptr<SearchExecutionContext>> executions_;
    std::string heldOperation_;
    bool waiting_ = false;
    bool released_ = false;
    std::string failingOperation_;
    std::optional<ClipStoreError> failure_;
    std::map<std::string, std::chrono::milliseconds> slowed_;
    std::function<void(SearchEventsPage&)> rewrite_;
    std::function<void(std::optional<ClipListItem>&)> rewriteEvent_;
};

// A plain store in a scratch folder, opened and closed off the GUI thread.
class ScratchStore {
public:
    ScratchStore();
    ~ScratchStore();

    // The store behind the gate, as the controller holds it.
    std::shared_ptr<GatedStore> gated;
    std::shared_ptr<ClipStore> real;
    QString databasePath() const { return dir_.filePath(QStringLiteral("kavra.db")); }

    // Writes the clips in one batch (off the GUI thread). Clip i of `texts`
    // gets one copy event at baseTime + i ms, from `appName`.
    void add(const QStringList& texts, qint64 baseTime = 1'000'000, const QString& appName = QStringLiteral("Notes"));
    // Writes `count` clips "<word> item <i>" (off the GUI thread).
    void addNumbered(const QString& word, int count, qint64 baseTime = 1'000'000);
    // Runs body with the real store, off the GUI thread.
    void withStore(const std::function<void(ClipStore&)>& body);
    // Drops the controller's last way to the store, off the GUI thread.
    void close();

private:
    TempDir dir_;
};

}  // namespace kavra::test
