#pragma once

#include "Services/Search/SearchQuery.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/HistoryCommands.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class AppModel;
class StoreWorkRunners;

// The command line's --list, handed out a page at a time: each page is read
// from the store and written out (its lines, or its part of the JSON array)
// on the model's store work runners, so the GUI thread only passes bytes on
// and at most one page is held at a time, however long the history. The
// vault lock and the sensitive rule are those in force when each page is
// handed over, as the windows show them then: a page decided under a rule
// that changed meanwhile is made again. A search reads the query as the
// windows do under the search mode set when the listing is made. Newest
// first, as the history list orders it; rows copied after the first page
// was read are not listed. Main thread.
class HistoryListing : public std::enable_shared_from_this<HistoryListing> {
public:
    struct Page {
        HistoryCommands::Outcome outcome = HistoryCommands::Outcome::done;
        QString message;    // why it failed
        QByteArray body;    // the list's next bytes
        bool last = false;  // nothing follows (and after a failure)
    };
    using PageHandler = std::function<void(Page)>;

    // Rows a page reads at most.
    static constexpr int pageSize = 500;

    // `runners` (the model's when none; they must outlive the listing) make the pages.
    static std::shared_ptr<HistoryListing> make(AppModel& model, HistoryCommands::ListRequest request,
                                                StoreWorkRunners* runners = nullptr);
    HistoryListing(const HistoryListing&) = delete;
    HistoryListing& operator=(const HistoryListing&) = delete;

    // Makes the next page and hands it to `handler` on the GUI thread (at
    // once when it needs no store work), unless the model is gone by then.
    // Call again only once the handler had the page, and not after a last one.
    void next(PageHandler handler);

private:
    struct PageRead;

    HistoryListing(AppModel& model, HistoryCommands::ListRequest request, StoreWorkRunners* runners);
    void resume(PageRead read, const PageHandler& handler);

    QPointer<AppModel> model_;
    StoreWorkRunners* runners_;
    HistoryCommands::ListRequest request_;
    SearchQueryPlan plan_;
    bool search_ = false;
    // How far it got: the rows handed out and the position after the last.
    int listed_ = 0;
    std::optional<SearchEventCursor> after_;
    // A search's matches, verified once for every page.
    std::shared_ptr<const SearchPreparedContext> prepared_;
    bool inFlight_ = false;
};

}  // namespace kavra
