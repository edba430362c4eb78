/*
 * Builds a clip listing page by page, as text lines or as consecutive pieces of one JSON array.
 * next answers at once when no store work is needed; otherwise it gives a runner a copy of the
 * current state, the work fills a PageRead, and resume commits the row count and cursor before the
 * handler gets the bytes. inFlight_ allows one page at a time, and the callbacks hold a shared
 * pointer so the listing lives until they have run.
 */
#include "ViewModels/HistoryListing.h"

#include "ViewModels/AppModel.h"
#include "ViewModels/SensitiveItemRule.h"
#include "ViewModels/StoreWorkRunners.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace kavra {

namespace {

using Outcome = HistoryCommands::Outcome;

// A search of the whole limit verifies as many matching contents as the
// store's one-call search of that limit does, so the pages hold its rows.
int verificationLimitFor(int limit) {
    // A limit of 100 gives 960, a limit of 500 gives 4000. The product is taken in 64 bits and
    // then capped, so a huge limit cannot overflow.
    const qint64 wanted = std::max<qint64>(qint64{8} * limit, 960);
    return static_cast<int>(std::min<qint64>(wanted, std::numeric_limits<int>::max()));
}

HistoryListing::Page answerPage(const HistoryCommands::Answer& answer) {
    return {.outcome = answer.outcome, .message = answer.message, .body = answer.body, .last = true};
}

}  // namespace

// What a page's work hands back to the GUI thread.
struct HistoryListing::PageRead {
    QByteArray body;
    int rows = 0;
    // Starts as the position the page was read from, so a page without rows does not lose the
    // place.
    std::optional<SearchEventCursor> after;
    bool more = false;
    std::shared_ptr<const SearchPreparedContext> prepared;
    SensitiveItemRule rule;  // the rule the page was decided under
};

std::shared_ptr<HistoryListing> HistoryListing::make(AppModel& model, HistoryCommands::ListRequest request,
                                                     StoreWorkRunners* runners) {
    // The constructor is private, which rules out std::make_shared; the shared pointer is needed
    // because next calls shared_from_this.
    return std::shared_ptr<HistoryListing>(new HistoryListing(model, std::move(request), runners));
}

// plan_ and search_ read request_, not the moved-from parameter, so request_ must stay declared
// before them.
HistoryListing::HistoryListing(AppModel& model, HistoryCommands::ListRequest request, StoreWorkRunners* runners)
    : model_(&model),
      runners_(runners ? runners : &model.storeWorkRunners()),
      request_(std::move(request)),
      plan_(buildSearchQueryPlan(request_.search, model.searchExperienceMode())),
      search_(!request_.search.trimmed().isEmpty()) {}

void HistoryListing::next(PageHandler handler) {
    // A call made while a page is in flight is dropped, and its handler is never run.
    if (!model_ || inFlight_) return;
    if (const auto refused = HistoryCommands::refusal(*model_)) return handler(answerPage(*refused));
    // Search text that gives no runnable plan is an empty result, not a failure, so JSON output is
    // still a complete array.
    if (search_ && (plan_.isEmpty() || !plan_.meetsExecutionRequirement))
        return handler({.outcome = Outcome::done, .message = {}, .body = request_.json ? "[]\n" : "", .last = true});
    inFlight_ = true;
    // A limit of 1200 gives pages of 500, 500 and 200 rows; a negative limit counts as 0.
    const int remaining = std::max(request_.limit - listed_, 0);
    const int wanted = std::min(pageSize, remaining);
    runners_->runStoreWork<PageRead>(
        model_, "commandLineList",
        [store = model_->store(), plan = plan_, search = search_, after = after_, prepared = prepared_, wanted,
         remaining, verificationLimit = verificationLimitFor(request_.limit), json = request_.json,
         opening = listed_ == 0, rule = model_->sensitiveItemRule(), notice = HistoryCommands::sensitiveNotice()] {
            PageRead read{.body = {}, .rows = 0, .after = after, .more = false, .prepared = prepared, .rule = rule};
            QList<ClipListItem> items;
            if (search) {
                // Prepared by the first page only; resume stores it and later pages get it back
                // through the capture.
                if (!read.prepared)
                    read.prepared = std::make_shared<const SearchPreparedContext>(store->prepareSearchContext(
                        plan, ClipSortMode::lastCopy, ClipFilterMode::all, verificationLimit, nullptr));
                SearchEventsPage page = store->searchEventsPage(plan, *read.prepared, after, wanted,
                                                                ClipSortMode::lastCopy, ClipFilterMode::all, nullptr);
                if (page.outcome == SearchOutcome::failed) {
                    if (page.error) throw *page.error;
                    throw std::runtime_error("the search failed");
                }
                items = std::move(page.items);
                read.more = page.hasMore;
            } else if (wanted > 0) {
                // One row beyond the page shows whether more follow. It is dropped again, and the
                // next page reads it, as the cursor stands at the last row kept.
                items = store->fetchRecentEvents(after, wanted + 1, ClipSortMode::lastCopy, ClipFilterMode::all);
                read.more = items.size() > wanted;
                if (read.more) items.resize(wanted);
            }
            // When wanted equals remaining the limit is reached, so this page is the last even if
            // the store has more.
            read.more = read.more && wanted < remaining;
            read.rows = static_cast<int>(items.size());
            if (!items.isEmpty()) read.after = SearchEventCursor(items.constLast());
            if (json && opening) read.body += '[';
            for (qsizetype i = 0; i < items.size(); ++i) {
                const ClipListItem& item = items.at(i);
                // Plain lines need the test only while content is hidden; JSON needs it always for
                // its "sensitive" field.
                const bool sensitive = (json || rule.hidesSensitiveContent) && rule.isSensitive(item);
                const QString text =
                    rule.hidesSensitiveContent && sensitive ? notice : HistoryCommands::shownText(item);
                if (!json) {
                    read.body += HistoryCommands::formatLine(item.id, text);
                    continue;
                }
                // Only the listing's very first object has no comma before it; a later page begins
                // with one to join the page before.
                if (!opening || i > 0) read.body += ',';
                read.body += HistoryCommands::formatJsonObject(item, text, sensitive);
            }
            // With no rows at all this completes "[" to an empty array.
            if (json && !read.more) read.body += "]\n";
            return read;
        },
        [self = shared_from_this(), handler](PageRead read) { self->resume(std::move(read), handler); },
        [self = shared_from_this(), handler](const StoreWorkFailure& failed) {
            self->inFlight_ = false;
            handler({.outcome = Outcome::failed, .message = failed.message(), .body = {}, .last = true});
        });
}

void HistoryListing::resume(PageRead read, const PageHandler& handler) {
    inFlight_ = false;
    // Kept even if the page is thrown away below, so making it again does not repeat the search
    // preparation.
    prepared_ = std::move(read.prepared);
    if (!model_) return;
    if (const auto refused = HistoryCommands::refusal(*model_)) return handler(answerPage(*refused));
    // The windows would show these rows otherwise by now: the page again, as they would.
    if (read.rule != model_->sensitiveItemRule()) return next(handler);
    // Only a page that is handed over moves the position. One discarded for a changed rule leaves
    // both fields alone, so next reads from the same place.
    listed_ += read.rows;
    after_ = read.after;
    handler({.outcome = Outcome::done, .message = {}, .body = std::move(read.body), .last = !read.more});
}

}  // namespace kavra
