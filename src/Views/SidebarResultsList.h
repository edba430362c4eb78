#pragma once

#include "Models/ClipModels.h"
#include "Platform/NotificationCenter.h"
#include "Platform/TimerSource.h"
#include "ViewModels/SearchTelemetry.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class QLabel;
class QStackedLayout;

namespace kavra {

class AppModel;
class HistoryListView;
class ResultsController;
class RowThumbnailLoader;
class SidebarViewModel;

// What the sidebar's list reads of its results controller. Empty functions
// read as nothing / false and act as nothing.
struct SidebarResultsSource {
    std::function<const QList<ClipListItem>&()> rows{};
    std::function<QString()> searchQuery{};
    std::function<SearchExperienceMode()> searchMode{};
    std::function<ClipFilterMode()> filterMode{};
    std::function<SearchLoadState()> searchState{};
    std::function<std::optional<QString>()> loadFailure{};
    std::function<bool()> isLoadingRecents{};
    std::function<bool()> shouldShowSearchLoadingFooter{};
    std::function<bool()> isShowingContext{};
    std::function<qint64()> contextSessionToken{};
    std::function<std::optional<qint64>()> contextScrollTargetId{};
    std::function<void()> clearContextScrollTarget{};
    std::function<void(const ClipListItem&)> loadMoreIfNeeded{};

    // Reads and calls `results`, which must outlive the source.
    static SidebarResultsSource over(ResultsController& results);
};

// How a sidebar row is highlighted.
struct SidebarRowHighlight {
    bool isSelected = false;
    bool isCursor = false;
    friend bool operator==(const SidebarRowHighlight&, const SidebarRowHighlight&) = default;
};

// What decides a row's highlight, as the row is built.
struct SidebarRowHighlightInput {
    qint64 itemId = 0;
    int index = 0;
    int selectedIndex = 0;
    const QSet<std::int64_t>* selectedIds = nullptr;
    bool searchBarFocused = false;
    bool isShowingContext = false;
    bool hasExplicitSelection = false;
};

// Nothing while the search field has the focus or the history around a clip
// is shown; else the chosen cursor row, else membership of the selection.
SidebarRowHighlight sidebarRowHighlight(const SidebarRowHighlightInput& input);

// The body of the unlocked sidebar: exactly one of the short-query hint, the
// first-batch indicator, three empty states ("SidebarEmptyResults",
// "SidebarEmptyFilter", "SidebarEmptyHistory") and the list
// ("SidebarHistoryList", rows "SidebarHistoryRow", the history list's view
// and painting) with the "Searching more..." footer over its bottom edge.
// While the list is shown it keeps the scroll position in step with the
// keyboard selection, the target of the history around a clip and a return
// to navigation, and reports each row coming into view for paging (in the
// history around a clip only once armed). Main thread.
class SidebarResultsList : public QWidget {
    Q_OBJECT
public:
    enum class Content { shortQueryHint, initialLoading, loadFailed, emptyResults, emptyFilter, emptyHistory, list };

    struct Options {
        // None: the sidebar's own controller, followed through its signals.
        // Given: the caller calls the reactions below as its values change.
        std::optional<SidebarResultsSource> source{};
        std::shared_ptr<TimerSource> timers{};
        // Deletes a row's clip (the model's deletion).
        std::function<void(const ClipListItem&)> deleteClip{};
    };

    // `model`, `results` (the rows' own reads) and `viewModel` must outlive the list.
    SidebarResultsList(AppModel& model, ResultsController& results, SidebarViewModel& viewModel, Options options,
                       QWidget* parent = nullptr);
    ~SidebarResultsList() override;

    HistoryListView& list() { return *list_; }
    Content content() const { return content_; }
    // "sidebar-context-<session>" in the history around a clip, else "sidebar-results".
    QString listIdentity() const;
    bool pendingScrollToTop() const { return pendingScrollToTop_; }
    bool isScrollAnimating() const;
    bool contextEdgeLoadArmed() const { return contextEdgeLoadArmed_; }

    // The parent's focus state of the search field.
    void setSearchBarFocused(bool focused);
    bool searchBarFocused() const { return searchBarFocused_; }

    // --- Reactions to the controller (connected when it is followed) ---

    // Chooses the content again and takes the current rows.
    void refresh();
    void contextScrollTargetChanged();
    void showingContextChanged();
    void resultsResetTokenChanged();
    void searchSessionTokenChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct EmptyState {
        QWidget* widget = nullptr;
        QLabel* icon = nullptr;
        QLabel* title = nullptr;
        QLabel* caption = nullptr;
        QString iconName;
    };

    EmptyState sidebarEmptyState(const QString& identifier);
    QWidget* searchLoadingFooter(const QString& identifier);
    void showEmptyState(EmptyState& state, const QString& icon, const QString& title, const QString& caption);
    Content chooseContent() const;
    bool isListShown() const { return content_ == Content::list; }
    bool isShortQuery() const;
    void selectedIndexChanged();
    void selectedIdsChanged();
    void resetToNavigationMode();
    void rowAppeared(const ClipListItem& item);
    // Animated: eased from where the list stands; a scroll still playing
    // stops where it is first.
    void scrollToEvent(qint64 eventId, bool centred, bool animated = false);
    void applyTheme();
    void placeFooter();

    AppModel& model_;
    ResultsController& results_;
    SidebarViewModel& viewModel_;
    SidebarResultsSource source_;
    std::shared_ptr<TimerSource> timers_;
    std::function<void(const ClipListItem&)> deleteClip_;
    std::unique_ptr<RowThumbnailLoader> thumbnails_;

    QStackedLayout* stack_ = nullptr;
    QWidget* shortQuery_ = nullptr;
    QLabel* shortQueryIcon_ = nullptr;
    QLabel* shortQueryText_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* loadingText_ = nullptr;
    EmptyState emptyResults_;
    EmptyState emptyFilter_;
    EmptyState emptyHistory_;
    EmptyState loadFailed_;
    HistoryListView* list_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* footerText_ = nullptr;

    Content content_ = Content::list;
    bool searchBarFocused_ = false;
    bool pendingScrollToTop_ = false;
    bool contextEdgeLoadArmed_ = false;
    NotificationCenter::Token resetObserver_ = 0;
    // What changes row heights: the committed query, context mode, the reveal lock.
    std::tuple<QString, bool, bool> lastLayoutKey_;
};

}  // namespace kavra
