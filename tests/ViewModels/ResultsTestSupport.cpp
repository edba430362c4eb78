/*
 * Wraps a real clip store in a gate through which tests can pause, fail, slow down, count or alter
 * individual store calls. Each forwarding method first goes through pass() under an operation
 * name, then calls the inner store on the same thread, so whatever a test has armed takes effect
 * before the real work starts. The armed state, the counters and the rewrite hooks share one mutex
 * and one condition variable. A usual sequence is hold(), start the work on another thread,
 * waitUntilHeld(), assert, release(). The scratch part builds a store in a directory of its own,
 * exposes it both directly and gated, and fills it without touching the gate.
 */
#include "ViewModels/ResultsTestSupport.h"

#include <QDeadlineTimer>

#include <chrono>
#include <thread>

namespace kavra::test {

// Arms a single operation; a second hold() replaces the first. The name must equal the literal
// that the forwarding method gives to pass(), which for overloads differs from the method name.
// Arm it before the work starts, and only once an earlier held call has moved on, because
// resetting released_ would keep a call that has not yet woken parked.
void GatedStore::hold(const std::string& operation) {
    std::lock_guard guard(lock_);
    heldOperation_ = operation;
    waiting_ = false;
    released_ = false;
}

// Returns false if no call parks within 10 seconds, so check the result. The predicate is tested
// before sleeping, so a call that parked earlier is still noticed.
bool GatedStore::waitUntilHeld() {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return waiting_; });
}

// Counts are taken on entry to pass(), so true means the call has begun, not that the inner store
// has finished. Calls made before this wait count too. Looking up an unknown name inserts a zero,
// which calls() reports the same way as a missing entry.
bool GatedStore::waitUntilCalled(const std::string& operation) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return calls_[operation] > 0; });
}

bool GatedStore::isHeld() const {
    std::lock_guard guard(lock_);
    // waiting_ stays true after a release until the next hold(), so released_ is needed to tell a
    // parked call from one already let go.
    return waiting_ && !released_;
}

// Clearing the name also disarms a hold that no call has reached yet, so calling this early lets
// later calls run straight through.
void GatedStore::release() {
    std::lock_guard guard(lock_);
    released_ = true;
    heldOperation_.clear();
    changed_.notify_all();
}

int GatedStore::calls(const std::string& operation) const {
    std::lock_guard guard(lock_);
    const auto found = calls_.find(operation);
    return found == calls_.end() ? 0 : found->second;
}

// Returns a copy of the list, so the caller can walk it while other threads add entries; the
// contexts themselves are shared with the running searches.
std::vector<std::shared_ptr<SearchExecutionContext>> GatedStore::executions() const {
    std::lock_guard guard(lock_);
    return executions_;
}

// Works once: the next matching call throws and disarms it. The name and the error are set
// together because pass() dereferences the error whenever the name matches.
void GatedStore::failNext(const std::string& operation, const ClipStoreError& error) {
    std::lock_guard guard(lock_);
    failingOperation_ = operation;
    failure_ = error;
}

// Affects only the searchEventsPage overload that takes a prepared context. The hook stays for
// every later page until replaced; an empty function turns it off.
void GatedStore::rewritePages(std::function<void(SearchEventsPage&)> rewrite) {
    std::lock_guard guard(lock_);
    rewrite_ = std::move(rewrite);
}

// The hook receives the optional itself, so it can change the event, clear it to mimic a missing
// row, or supply one the store did not find.
void GatedStore::rewriteEvents(std::function<void(std::optional<ClipListItem>&)> rewrite) {
    std::lock_guard guard(lock_);
    rewriteEvent_ = std::move(rewrite);
}

// The order matters: count, record, fail, hold, then slow down. With both a failure and a hold
// armed for one operation, the first call throws without parking and the second one parks.
void GatedStore::pass(const std::string& operation, const std::shared_ptr<SearchExecutionContext>& execution) {
    std::unique_lock guard(lock_);
    ++calls_[operation];
    changed_.notify_all();
    // Recorded before the failure check, so a preparation that is made to fail still leaves its
    // context in executions().
    if (execution && operation == "prepareSearchContext") executions_.push_back(execution);
    if (!failingOperation_.empty() && failingOperation_ == operation) {
        // Disarmed before throwing, so a retry reaches the inner store. Unwinding releases the
        // lock.
        failingOperation_.clear();
        const ClipStoreError error = *std::exchange(failure_, std::nullopt);
        throw error;
    }
    // Only the first matching call parks; while waiting_ is set, further calls to the same
    // operation pass through.
    if (!heldOperation_.empty() && heldOperation_ == operation && !waiting_) {
        waiting_ = true;
        changed_.notify_all();
        // The wait gives up the mutex, so other operations can run and the test can call release()
        // meanwhile. There is no timeout: without a release() this thread stays here.
        changed_.wait(guard, [&] { return released_; });
    }
    if (const auto slow = slowed_.find(operation); slow != slowed_.end()) {
        const std::chrono::milliseconds each = slow->second;
        // The delay is copied out first, then the lock dropped, so a slow call does not hold up
        // other operations or the test's own queries.
        guard.unlock();
        std::this_thread::sleep_for(each);
    }
}

// Applies to every later call of the operation, on top of any hold. A zero duration effectively
// removes the delay.
void GatedStore::slowDown(const std::string& operation, std::chrono::milliseconds each) {
    std::lock_guard guard(lock_);
    slowed_[operation] = each;
}

RecordCopyResult GatedStore::recordCopy(const RecordCopyRequest& request) {
    pass("recordCopy");
    return inner_->recordCopy(request);
}
ClipImportCopyWriteResult GatedStore::recordCopyForImport(const RecordCopyRequest& request) {
    pass("recordCopyForImport");
    return inner_->recordCopyForImport(request);
}
bool GatedStore::attachExtractedText(qint64 contentId, const QString& text) {
    pass("attachExtractedText");
    return inner_->attachExtractedText(contentId, text);
}
void GatedStore::setContentSensitive(qint64 contentId, bool isSensitive) {
    pass("setContentSensitive");
    inner_->setContentSensitive(contentId, isSensitive);
}
qint64 GatedStore::recordCopy(const RecordEventRequest& request) {
    // Counted under its own name so that it can be held or failed apart from the overload taking a
    // RecordCopyRequest.
    pass("recordCopyEvent");
    return inner_->recordCopy(request);
}
qint64 GatedStore::recordPaste(const RecordEventRequest& request) {
    pass("recordPaste");
    return inner_->recordPaste(request);
}
ClipImportEventWriteResult GatedStore::recordPasteForImport(const RecordEventRequest& request) {
    pass("recordPasteForImport");
    return inner_->recordPasteForImport(request);
}
QList<ImportClipResult> GatedStore::importBatch(const QList<MigratableClip>& clips, qint64 fallbackTime) {
    pass("importBatch");
    return inner_->importBatch(clips, fallbackTime);
}
bool GatedStore::eventExists(const QString& externalId) {
    pass("eventExists");
    return inner_->eventExists(externalId);
}
QList<ClipListItem> GatedStore::fetchRecentEvents(int limit, int offset, ClipSortMode sortMode,
                                                  ClipFilterMode filterMode) {
    pass("fetchRecentEvents");
    return inner_->fetchRecentEvents(limit, offset, sortMode, filterMode);
}
QList<ClipListItem> GatedStore::fetchRecentEvents(const std::optional<SearchEventCursor>& after, int limit,
                                                  ClipSortMode sortMode, ClipFilterMode filterMode) {
    pass("fetchRecentEventsAfter");
    return inner_->fetchRecentEvents(after, limit, sortMode, filterMode);
}
std::optional<ClipListItem> GatedStore::fetchEvent(qint64 eventId) {
    pass("fetchEvent");
    std::optional<ClipListItem> event = inner_->fetchEvent(eventId);
    std::function<void(std::optional<ClipListItem>&)> rewrite;
    {
        // The hook is copied under the lock but run outside it, so it may call back into the gate
        // without blocking on this mutex.
        std::lock_guard guard(lock_);
        rewrite = rewriteEvent_;
    }
    if (rewrite) rewrite(event);
    return event;
}
ContextEvents GatedStore::fetchContextEvents(qint64 around, qint64 eventTime, int limitBefore, int limitAfter,
                                             ClipSortMode sortMode, ClipFilterMode filterMode) {
    pass("fetchContextEvents");
    return inner_->fetchContextEvents(around, eventTime, limitBefore, limitAfter, sortMode, filterMode);
}
QList<ClipActivityLogItem> GatedStore::fetchActivityLog(qint64 contentId, int limit) {
    pass("fetchActivityLog");
    return inner_->fetchActivityLog(contentId, limit);
}
std::optional<QString> GatedStore::getContentText(qint64 contentId) {
    pass("getContentText");
    return inner_->getContentText(contentId);
}
QList<ClipListItem> GatedStore::searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                             ClipFilterMode filterMode) {
    pass("searchEventsPlain");
    return inner_->searchEvents(plan, limit, sortMode, filterMode);
}
QList<ClipListItem> GatedStore::searchEvents(const SearchQueryPlan& plan, int limit, ClipSortMode sortMode,
                                             ClipFilterMode filterMode,
                                             const std::shared_ptr<SearchExecutionContext>& execution) {
    pass("searchEventsUnprepared", execution);
    return inner_->searchEvents(plan, limit, sortMode, filterMode, execution);
}
SearchPreparedContext GatedStore::prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                                       ClipFilterMode filterMode, int verificationLimit,
                                                       const std::shared_ptr<SearchExecutionContext>& execution) {
    // Both prepareSearchContext overloads use this name, so a hold or failure catches whichever
    // comes first and their counts add up.
    pass("prepareSearchContext", execution);
    return inner_->prepareSearchContext(plan, sortMode, filterMode, verificationLimit, execution);
}
SearchPreparedContext GatedStore::prepareSearchContext(const SearchQueryPlan& plan, ClipSortMode sortMode,
                                                       ClipFilterMode filterMode, int verificationLimit,
                                                       int firstPageRows,
                                                       const std::shared_ptr<SearchExecutionContext>& execution) {
    pass("prepareSearchContext", execution);
    return inner_->prepareSearchContext(plan, sortMode, filterMode, verificationLimit, firstPageRows, execution);
}
QList<ClipListItem> GatedStore::searchEvents(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                             int limit, ClipSortMode sortMode, ClipFilterMode filterMode,
                                             const std::shared_ptr<SearchExecutionContext>& execution) {
    pass("searchEvents", execution);
    return inner_->searchEvents(plan, preparedContext, limit, sortMode, filterMode, execution);
}
SearchEventsPage GatedStore::searchEventsPage(const SearchQueryPlan& plan,
                                              const std::optional<SearchEventCursor>& after, int limit,
                                              ClipSortMode sortMode, ClipFilterMode filterMode,
                                              const std::shared_ptr<SearchExecutionContext>& execution) {
    pass("searchEventsPageUnprepared", execution);
    return inner_->searchEventsPage(plan, after, limit, sortMode, filterMode, execution);
}
SearchEventsPage GatedStore::searchEventsPage(const SearchQueryPlan& plan, const SearchPreparedContext& preparedContext,
                                              const std::optional<SearchEventCursor>& after, int limit,
                                              ClipSortMode sortMode, ClipFilterMode filterMode,
                                              const std::shared_ptr<SearchExecutionContext>& execution) {
    // A hold here stops before the inner query runs, so the page reflects the store as it is after
    // release().
    pass("searchEventsPage", execution);
    SearchEventsPage page =
        inner_->searchEventsPage(plan, preparedContext, after, limit, sortMode, filterMode, execution);
    std::function<void(SearchEventsPage&)> rewrite;
    {
        std::lock_guard guard(lock_);
        rewrite = rewrite_;
    }
    if (rewrite) rewrite(page);
    return page;
}
QList<SearchAppSuggestion> GatedStore::fetchSearchAppSuggestions(const QString& filter, int limit) {
    pass("fetchSearchAppSuggestions");
    return inner_->fetchSearchAppSuggestions(filter, limit);
}
void GatedStore::deleteContent(qint64 contentId) {
    pass("deleteContent");
    inner_->deleteContent(contentId);
}
PruneResult GatedStore::pruneEvents(qint64 olderThan) {
    pass("pruneEvents");
    return inner_->pruneEvents(olderThan);
}
void GatedStore::handleVaultLock() {
    pass("handleVaultLock");
    inner_->handleVaultLock();
}
void GatedStore::handleVaultUnlock() {
    pass("handleVaultUnlock");
    inner_->handleVaultUnlock();
}
void GatedStore::storeRichTypes(qint64 contentId, const QList<RichTypeInput>& types) {
    pass("storeRichTypes");
    inner_->storeRichTypes(contentId, types);
}
QList<RichTypeEntry> GatedStore::fetchRichTypes(qint64 contentId) {
    pass("fetchRichTypes");
    return inner_->fetchRichTypes(contentId);
}
std::optional<QUrl> GatedStore::backfillImageThumbnail(qint64 contentId) {
    pass("backfillImageThumbnail");
    return inner_->backfillImageThumbnail(contentId);
}
qint64 GatedStore::streamMigrationClips(const std::function<void(const MigratableClip&)>& handler) {
    pass("streamMigrationClips");
    return inner_->streamMigrationClips(handler);
}
qint64 GatedStore::countMigrationClips() {
    pass("countMigrationClips");
    return inner_->countMigrationClips();
}

// The store is opened through offGuiThread, and gated is built from real straight afterwards, so
// this relies on the helper having finished the lambda when it returns.
ScratchStore::ScratchStore() {
    offGuiThread([&] {
        real = std::make_shared<ClipStore>(dir_.filePath(QStringLiteral("kavra.db")),
                                           dir_.filePath(QStringLiteral("blobs")),
                                           std::make_shared<PlainEncryptionManager>());
    });
    gated = std::make_shared<GatedStore>(real);
}

ScratchStore::~ScratchStore() { close(); }

// Moving the members out leaves them null, so a second close(), such as the destructor's after an
// explicit one, only resets empty pointers. Afterwards add() and withStore() must not be used,
// since they dereference real.
void ScratchStore::close() {
    std::shared_ptr<GatedStore> droppedGate = std::move(gated);
    std::shared_ptr<ClipStore> droppedStore = std::move(real);
    offGuiThread([&] {
        // The gate goes first because it was built on the store; if no one else holds a reference,
        // the store is then destroyed inside this lambda.
        droppedGate.reset();
        droppedStore.reset();
    });
}

void ScratchStore::add(const QStringList& texts, qint64 baseTime, const QString& appName) {
    QList<MigratableClip> clips;
    clips.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        MigratableClip clip;
        clip.text = texts[i];
        clip.appName = appName;
        MigratableEvent event;
        // Gives every clip a distinct, rising time in list order: three texts with baseTime 1000
        // get 1000, 1001 and 1002, so the last text is the newest.
        event.time = baseTime + i;
        event.appName = appName;
        clip.events = {event};
        clips.append(clip);
    }
    withStore([&](ClipStore& store) {
        // Imports in slices of at most 2000; 4500 clips go in as 2000, 2000 and 500, as mid()
        // stops at the end of the list. An empty list makes no call.
        for (qsizetype from = 0; from < clips.size(); from += 2000) store.importBatch(clips.mid(from, 2000), baseTime);
    });
}

void ScratchStore::addNumbered(const QString& word, int count, qint64 baseTime) {
    QStringList texts;
    texts.reserve(count);
    // With word "alpha" and count 3 the texts are "alpha item 0" to "alpha item 2". The word must
    // not contain a place marker such as %1, because the second arg() would fill it.
    for (int i = 0; i < count; ++i) texts.append(QStringLiteral("%1 item %2").arg(word).arg(i));
    add(texts, baseTime);
}

// Hands over the real store, so calls made in body are neither counted nor affected by holds,
// failures or delays. The captures are by reference, so body has to finish before this returns.
void ScratchStore::withStore(const std::function<void(ClipStore&)>& body) {
    offGuiThread([&] { body(*real); });
}

}  // namespace kavra::test
