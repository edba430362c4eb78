#include "Views/SidebarResultsList.h"

#include "Models/LanguageManager.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "Services/Search/SearchQuery.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/ClipRowFactory.h"
#include "ViewModels/PreviewPresenting.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/VaultLock.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/HistoryListView.h"
#include "Views/Components/RowThumbnailLoader.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <chrono>

namespace kavra {

using std::chrono::milliseconds;

namespace {
// The delays of the list's reactions.
constexpr milliseconds contextTargetArmDelay{200};
constexpr milliseconds contextEntryArmDelay{250};
constexpr milliseconds navigationTopScrollDelay{150};
constexpr milliseconds searchTopScrollDelay{50};

const QString accessibilityPrefix = QStringLiteral("SidebarHistoryRow");

template <typename T>
T read(const std::function<T()>& getter, T fallback = {}) {
    return getter ? getter() : fallback;
}

const QList<ClipListItem>& noRows() {
    static const QList<ClipListItem> none;
    return none;
}
}  // namespace

SidebarResultsSource SidebarResultsSource::over(ResultsController& results) {
    return {
        .rows = [&results]() -> const QList<ClipListItem>& { return results.searchResults(); },
        .searchQuery = [&results] { return results.searchQuery(); },
        .searchMode = [&results] { return results.searchMode(); },
        .filterMode = [&results] { return results.filterMode(); },
        .searchState = [&results] { return results.searchState(); },
        .loadFailure = [&results] { return results.loadFailure(); },
        .isLoadingRecents = [&results] { return results.isLoadingRecents(); },
        .shouldShowSearchLoadingFooter = [&results] { return results.shouldShowSearchLoadingFooter(); },
        .isShowingContext = [&results] { return results.isShowingContext(); },
        .contextSessionToken = [&results] { return results.contextSessionToken(); },
        .contextScrollTargetId = [&results] { return results.contextScrollTargetId(); },
        .clearContextScrollTarget = [&results] { results.clearContextScrollTarget(); },
        .loadMoreIfNeeded = [&results](const ClipListItem& item) { results.loadMoreIfNeeded(item); },
    };
}

SidebarRowHighlight sidebarRowHighlight(const SidebarRowHighlightInput& input) {
    if (input.searchBarFocused || input.isShowingContext) return {};
    if (input.hasExplicitSelection && input.index == input.selectedIndex) return {.isSelected = true, .isCursor = true};
    return {.isSelected = input.selectedIds && input.selectedIds->contains(input.itemId), .isCursor = false};
}

SidebarResultsList::SidebarResultsList(AppModel& model, ResultsController& results, SidebarViewModel& viewModel,
                                       Options options, QWidget* parent)
    : QWidget(parent),
      model_(model),
      results_(results),
      viewModel_(viewModel),
      source_(options.source ? std::move(*options.source) : SidebarResultsSource::over(results)),
      timers_(options.timers ? std::move(options.timers) : TimerSource::system()),
      deleteClip_(std::move(options.deleteClip)),
      thumbnails_(std::make_unique<RowThumbnailLoader>(model.blobFileReader())) {
    setObjectName(QStringLiteral("SidebarResultsList"));

    list_ = new HistoryListView(
        HistoryListView::Options{
            .accessibilityPrefix = accessibilityPrefix,
            .timers = timers_,
            .configure =
                [this](const ClipListItem& item, int row) {
                    const SidebarRowHighlight highlight =
                        sidebarRowHighlight({.itemId = item.id,
                                             .index = row,
                                             .selectedIndex = viewModel_.selectedIndex(),
                                             .selectedIds = &viewModel_.selectedIds(),
                                             .searchBarFocused = searchBarFocused_,
                                             .isShowingContext = read(source_.isShowingContext, false),
                                             .hasExplicitSelection = model_.sidebarHasExplicitSelection()});
                    return ClipRowFactory::standardConfiguration(item, results_, model_,
                                                                 {.accessibilityPrefix = accessibilityPrefix,
                                                                  .showDelete = viewModel_.deleteUnlocked(),
                                                                  .isSelected = highlight.isSelected,
                                                                  .isCursor = highlight.isCursor});
                },
            .actions =
                [this](const ClipListItem& item, int row) {
                    auto present = [this, item] {
                        PreviewPresenting::shared().present(item, model_, PreviewPresentationOrigin::sidebar);
                    };
                    return ClipRowFactory::standardActions(
                        item, results_, model_,
                        {.onDelete =
                             [this, item] {
                                 if (deleteClip_) deleteClip_(item);
                             },
                         .onSelect =
                             [this, row, present](ClickModifiers modifiers) {
                                 viewModel_.selectItem(row, selectionModifier(modifiers.shift, modifiers.command));
                                 if (!modifiers.shift && !modifiers.command) present();
                             },
                         .onPreview = present});
                },
            .rowAppeared = [this](const ClipListItem& item) { rowAppeared(item); },
            .thumbnails = thumbnails_.get(),
        },
        this);
    list_->setObjectName(QStringLiteral("SidebarHistoryList"));

    // Short-query hint.
    shortQuery_ = new QWidget(this);
    auto* shortLayout = new QVBoxLayout(shortQuery_);
    shortLayout->setSpacing(12);
    shortLayout->addStretch();
    shortQueryIcon_ = new QLabel(shortQuery_);
    shortQueryIcon_->setAlignment(Qt::AlignCenter);
    shortLayout->addWidget(shortQueryIcon_);
    shortQueryText_ = new QLabel(shortQuery_);
    shortQueryText_->setObjectName(QStringLiteral("SidebarShortQueryHint"));
    shortQueryText_->setAlignment(Qt::AlignCenter);
    shortQueryText_->setWordWrap(true);
    shortQueryText_->setFont(textFont(TextStyle::callout));
    shortLayout->addWidget(shortQueryText_);
    shortLayout->addStretch();

    // First batch.
    loading_ = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->setSpacing(12);
    loadingLayout->addStretch();
    auto* indicator = new BusyIndicator(24, loading_);
    indicator->setObjectName(QStringLiteral("SidebarSearchInitialLoadingIndicator"));
    loadingLayout->addWidget(indicator, 0, Qt::AlignHCenter);
    loadingText_ = new QLabel(loading_);
    loadingText_->setAlignment(Qt::AlignCenter);
    loadingText_->setFont(textFont(TextStyle::callout));
    loadingLayout->addWidget(loadingText_);
    loadingLayout->addStretch();

    emptyResults_ = sidebarEmptyState(QStringLiteral("SidebarEmptyResults"));
    emptyFilter_ = sidebarEmptyState(QStringLiteral("SidebarEmptyFilter"));
    emptyHistory_ = sidebarEmptyState(QStringLiteral("SidebarEmptyHistory"));
    loadFailed_ = sidebarEmptyState(QStringLiteral("SidebarLoadFailed"));

    stack_ = new QStackedLayout(this);
    for (QWidget* page : {static_cast<QWidget*>(list_), shortQuery_, loading_, emptyResults_.widget,
                          emptyFilter_.widget, emptyHistory_.widget, loadFailed_.widget})
        stack_->addWidget(page);

    footer_ = searchLoadingFooter(QStringLiteral("SidebarSearchLoadingFooter"));

    connect(&viewModel_, &SidebarViewModel::selectedIndexChanged, this, &SidebarResultsList::selectedIndexChanged);
    connect(&viewModel_, &SidebarViewModel::selectedIdsChanged, this, &SidebarResultsList::selectedIdsChanged);
    connect(&viewModel_, &SidebarViewModel::deleteUnlockedChanged, list_, &HistoryListView::relayoutRows);
    resetObserver_ = NotificationCenter::shared().addObserver(sidebarCommand::sidebarResetToNavigationMode,
                                                              [this] { resetToNavigationMode(); });

    if (!options.source) {
        for (auto signal :
             {&ResultsController::searchQueryChanged, &ResultsController::searchModeChanged,
              &ResultsController::filterModeChanged, &ResultsController::searchStateChanged,
              &ResultsController::isLoadingRecentsChanged, &ResultsController::contextSessionTokenChanged,
              &ResultsController::shouldShowSearchLoadingFooterChanged, &ResultsController::searchResultsChanged,
              &ResultsController::committedSearchQueryChanged, &ResultsController::highlightBlinkItemIdChanged})
            connect(&results, signal, this, &SidebarResultsList::refresh);
        connect(&results, &ResultsController::isShowingContextChanged, this, [this] {
            refresh();
            showingContextChanged();
        });
        connect(&results, &ResultsController::contextScrollTargetIdChanged, this,
                &SidebarResultsList::contextScrollTargetChanged);
        connect(&results, &ResultsController::resultsResetTokenChanged, this,
                &SidebarResultsList::resultsResetTokenChanged);
        connect(&results, &ResultsController::searchSessionTokenChanged, this,
                &SidebarResultsList::searchSessionTokenChanged);
        connect(&results, &ResultsController::highlightBlinkItemIdChanged, this,
                [this] { list_->rowStates().highlightBlinkItemChanged(results_.highlightBlinkItemId()); });
        connect(&model.vaultLock(), &VaultLock::isUnlockedChanged, this, [this] {
            // Sealed thumbnails must not outlive the key.
            if (!model_.vaultLock().isUnlocked()) thumbnails_->invalidateAll();
        });
    }
    connect(&model.preferences(), &AppPreferences::searchExperienceModeChanged, this, &SidebarResultsList::refresh);
    applyTheme();
    refresh();
}

SidebarResultsList::~SidebarResultsList() {
    NotificationCenter::shared().removeObserver(resetObserver_);
    // The list cancels its thumbnail requests as it goes: before the loader does.
    delete list_;
    list_ = nullptr;
}

// --- Builders ---

SidebarResultsList::EmptyState SidebarResultsList::sidebarEmptyState(const QString& identifier) {
    EmptyState state;
    state.widget = new QWidget(this);
    state.widget->setObjectName(identifier);
    auto* layout = new QVBoxLayout(state.widget);
    layout->setSpacing(8);
    layout->addStretch();
    state.icon = new QLabel(state.widget);
    state.icon->setObjectName(identifier + QStringLiteral("Icon"));
    state.icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(state.icon);
    state.title = new QLabel(state.widget);
    state.title->setObjectName(identifier + QStringLiteral("Title"));
    // The title may hold the user's query: never markup.
    state.title->setTextFormat(Qt::PlainText);
    state.title->setAlignment(Qt::AlignCenter);
    state.title->setWordWrap(true);
    state.title->setFont(textFont(TextStyle::callout, QFont::DemiBold));
    layout->addWidget(state.title);
    state.caption = new QLabel(state.widget);
    state.caption->setObjectName(identifier + QStringLiteral("Caption"));
    state.caption->setTextFormat(Qt::PlainText);
    state.caption->setAlignment(Qt::AlignCenter);
    state.caption->setWordWrap(true);
    state.caption->setFont(textFont(TextStyle::caption));
    layout->addWidget(state.caption);
    layout->addStretch();
    return state;
}

QWidget* SidebarResultsList::searchLoadingFooter(const QString& identifier) {
    auto* footer = new QWidget(list_);
    footer->setObjectName(identifier);
    footer->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(new BusyIndicator(14, footer));
    footerText_ = new QLabel(footer);
    footerText_->setFont(textFont(TextStyle::caption));
    layout->addWidget(footerText_);
    layout->addStretch();
    return footer;
}

void SidebarResultsList::showEmptyState(EmptyState& state, const QString& icon, const QString& title,
                                        const QString& caption) {
    state.iconName = icon;
    state.icon->setProperty("symbol", icon);
    state.icon->setPixmap(symbolPixmap(icon, themeOf(this).textSecondary, 24, devicePixelRatioF()));
    state.title->setText(title);
    state.caption->setText(caption);
    stack_->setCurrentWidget(state.widget);
}

// --- Content ---

QString SidebarResultsList::listIdentity() const {
    if (!read(source_.isShowingContext, false)) return QStringLiteral("sidebar-results");
    return QStringLiteral("sidebar-context-") + QString::number(read(source_.contextSessionToken, qint64(0)));
}

bool SidebarResultsList::isShortQuery() const {
    return buildSearchQueryPlan(read(source_.searchQuery), read(source_.searchMode, SearchExperienceMode::rich))
        .shouldShowShortQueryHint;
}

SidebarResultsList::Content SidebarResultsList::chooseContent() const {
    const SearchQueryPlan plan =
        buildSearchQueryPlan(read(source_.searchQuery), read(source_.searchMode, SearchExperienceMode::rich));
    if (plan.shouldShowShortQueryHint) return Content::shortQueryHint;
    const QList<ClipListItem>& rows = source_.rows ? source_.rows() : noRows();
    const SearchLoadState state = read(source_.searchState, SearchLoadState::idle);
    if (rows.isEmpty() && state == SearchLoadState::loadingFirstBatch) return Content::initialLoading;
    if (!rows.isEmpty()) return Content::list;
    // A failed read is never shown as an empty history or "no results".
    if (state == SearchLoadState::failed) return Content::loadFailed;
    const bool blankQuery = read(source_.searchQuery).trimmed().isEmpty();
    // A query that could not run yet (an "@" with no name, its suggestions
    // open) found nothing because nothing was searched.
    if (!blankQuery)
        return state == SearchLoadState::complete && plan.meetsExecutionRequirement ? Content::emptyResults
                                                                                    : Content::list;
    if (read(source_.isShowingContext, false) || read(source_.isLoadingRecents, false)) return Content::list;
    return read(source_.filterMode, ClipFilterMode::all) == ClipFilterMode::all ? Content::emptyHistory
                                                                                : Content::emptyFilter;
}

void SidebarResultsList::refresh() {
    content_ = chooseContent();
    const QString trimmedQuery = read(source_.searchQuery).trimmed();
    switch (content_) {
        case Content::shortQueryHint:
            shortQueryText_->setText(
                model_.preferences().searchExperienceMode() == SearchExperienceMode::rich
                    ? localized(QStringLiteral("Use @app or type at least 3 characters to search."))
                    : localized(QStringLiteral("Type at least 3 characters to search.")));
            stack_->setCurrentWidget(shortQuery_);
            break;
        case Content::initialLoading:
            loadingText_->setText(localized(QStringLiteral("Searching...")));
            stack_->setCurrentWidget(loading_);
            break;
        case Content::loadFailed:
            showEmptyState(loadFailed_, QStringLiteral("exclamationmark.triangle"),
                           localized(QStringLiteral("Could not load clips")),
                           read(source_.loadFailure).value_or(QString()));
            break;
        case Content::emptyResults:
            showEmptyState(emptyResults_, QStringLiteral("magnifyingglass"),
                           localized(QStringLiteral("No results for \"%@\""), {trimmedQuery}),
                           localized(QStringLiteral("Try a different search.")));
            break;
        case Content::emptyFilter: {
            const bool images = read(source_.filterMode, ClipFilterMode::all) == ClipFilterMode::images;
            showEmptyState(emptyFilter_, images ? QStringLiteral("photo") : QStringLiteral("doc.text"),
                           images ? localized(QStringLiteral("No images")) : localized(QStringLiteral("No text clips")),
                           localized(QStringLiteral("Try another filter.")));
            break;
        }
        case Content::emptyHistory:
            showEmptyState(emptyHistory_, QStringLiteral("clipboard"), localized(QStringLiteral("No clips yet")),
                           localized(QStringLiteral("Copy something to get started.")));
            break;
        case Content::list: stack_->setCurrentWidget(list_); break;
    }
    list_->setListIdentity(listIdentity());
    list_->listModel().setRows(source_.rows ? source_.rows() : noRows());
    footerText_->setText(localized(QStringLiteral("Searching more...")));
    footer_->setVisible(isListShown() && read(source_.shouldShowSearchLoadingFooter, false));
    placeFooter();
    const auto layoutKey = std::make_tuple(results_.committedSearchQuery(), read(source_.isShowingContext, false),
                                           model_.preferences().sensitiveRevealUnlocked());
    if (layoutKey != lastLayoutKey_) {
        lastLayoutKey_ = layoutKey;
        list_->relayoutRows();
    } else {
        list_->refreshRows();
    }
}

void SidebarResultsList::setSearchBarFocused(bool focused) {
    if (searchBarFocused_ == focused) return;
    searchBarFocused_ = focused;
    list_->refreshRows();
}

// --- Reactions ---

void SidebarResultsList::scrollToEvent(qint64 eventId, bool centred, bool animated) {
    list_->scrollToRow(list_->listModel().rowOf(eventId), centred, animated);
}

bool SidebarResultsList::isScrollAnimating() const { return list_->isScrollAnimating(); }

void SidebarResultsList::selectedIndexChanged() {
    list_->refreshRows();
    if (!isListShown()) return;
    const int index = viewModel_.selectedIndex();
    model_.syncSidebarSelection(index, viewModel_.selectedIds());
    if (!viewModel_.scrollToSelection()) return;
    viewModel_.setScrollToSelection(false);
    const QList<ClipListItem>& rows = source_.rows ? source_.rows() : noRows();
    if (index < 0 || index >= rows.size() || searchBarFocused_ || model_.isUITestMode()) return;
    scrollToEvent(rows[index].id, true, true);
}

void SidebarResultsList::selectedIdsChanged() {
    list_->refreshRows();
    if (!isListShown()) return;
    model_.syncSidebarSelection(viewModel_.selectedIndex(), viewModel_.selectedIds());
}

void SidebarResultsList::contextScrollTargetChanged() {
    if (!isListShown()) return;
    const std::optional<qint64> target = read(source_.contextScrollTargetId, std::optional<qint64>{});
    if (!target) return;
    const QList<ClipListItem>& rows = source_.rows ? source_.rows() : noRows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].id != *target) continue;
        const QSet<std::int64_t> ids{*target};
        // The cursor last: its reaction then reads the final selection and does not scroll.
        viewModel_.setScrollToSelection(false);
        viewModel_.setSelectedIds(ids);
        viewModel_.setSelectedIndex(i);
        model_.syncSidebarSelection(i, ids);
        break;
    }
    scrollToEvent(*target, true);
    if (source_.clearContextScrollTarget) source_.clearContextScrollTarget();
    const qint64 session = read(source_.contextSessionToken, qint64(0));
    timers_->singleShot(contextTargetArmDelay, this, [this, session] {
        if (read(source_.isShowingContext, false) && read(source_.contextSessionToken, qint64(0)) == session)
            contextEdgeLoadArmed_ = true;
    });
}

void SidebarResultsList::showingContextChanged() {
    if (!isListShown()) return;
    contextEdgeLoadArmed_ = false;
    if (!read(source_.isShowingContext, false)) return;
    const qint64 session = read(source_.contextSessionToken, qint64(0));
    timers_->singleShot(contextEntryArmDelay, this, [this, session] {
        // A pending target arms the list from its own handler.
        if (read(source_.isShowingContext, false) && read(source_.contextSessionToken, qint64(0)) == session &&
            !read(source_.contextScrollTargetId, std::optional<qint64>{}))
            contextEdgeLoadArmed_ = true;
    });
}

void SidebarResultsList::resetToNavigationMode() {
    if (!isListShown()) return;
    pendingScrollToTop_ = true;
    timers_->singleShot(navigationTopScrollDelay, this, [this] {
        const QList<ClipListItem>& rows = source_.rows ? source_.rows() : noRows();
        if (!pendingScrollToTop_ || rows.isEmpty()) return;
        scrollToEvent(rows.first().id, false);
        pendingScrollToTop_ = false;
    });
}

void SidebarResultsList::resultsResetTokenChanged() {
    if (!isListShown() || read(source_.isShowingContext, false)) return;
    if (model_.sidebarHasExplicitSelection() && !pendingScrollToTop_) return;
    const QList<ClipListItem>& rows = source_.rows ? source_.rows() : noRows();
    if (!rows.isEmpty()) scrollToEvent(rows.first().id, false);
}

void SidebarResultsList::searchSessionTokenChanged() {
    if (!isListShown()) return;
    const QList<ClipListItem>& rows = source_.rows ? source_.rows() : noRows();
    if (!pendingScrollToTop_ || rows.isEmpty()) return;
    const qint64 first = rows.first().id;
    pendingScrollToTop_ = false;
    timers_->singleShot(searchTopScrollDelay, this, [this, first] { scrollToEvent(first, false); });
}

void SidebarResultsList::rowAppeared(const ClipListItem& item) {
    if (!isListShown()) return;
    if (read(source_.isShowingContext, false) && !contextEdgeLoadArmed_) return;
    if (source_.loadMoreIfNeeded) source_.loadMoreIfNeeded(item);
}

// --- Look ---

bool SidebarResultsList::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) applyTheme();
    return QWidget::event(event);
}

void SidebarResultsList::applyTheme() {
    const Theme& theme = themeOf(this);
    list_->setTheme(theme);
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, theme.textSecondary);
    for (QWidget* page :
         {shortQuery_, loading_, emptyResults_.widget, emptyFilter_.widget, emptyHistory_.widget, loadFailed_.widget})
        page->setPalette(secondary);
    shortQueryIcon_->setPixmap(
        symbolPixmap(QStringLiteral("text.magnifyingglass"), theme.textSecondary, 28, devicePixelRatioF()));
    for (EmptyState* state : {&emptyResults_, &emptyFilter_, &emptyHistory_, &loadFailed_}) {
        if (!state->iconName.isEmpty())
            state->icon->setPixmap(symbolPixmap(state->iconName, theme.textSecondary, 24, devicePixelRatioF()));
    }
    QColor surface = theme.surface;
    surface.setAlphaF(0.95f);
    footer_->setStyleSheet(QStringLiteral("#SidebarSearchLoadingFooter { background: %1; border: 1px solid %2; "
                                          "border-radius: 10px; } QLabel { color: %3; }")
                               .arg(surface.name(QColor::HexArgb), theme.border.name(QColor::HexArgb),
                                    theme.textSecondary.name(QColor::HexArgb)));
}

void SidebarResultsList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFooter();
}

void SidebarResultsList::placeFooter() {
    const QSize hint = footer_->sizeHint();
    footer_->setGeometry(12, list_->height() - hint.height() - 8, std::max(0, list_->width() - 24), hint.height());
    footer_->raise();
    list_->setBottomInset(footer_->isVisible() ? hint.height() + 16 : 0);
}

}  // namespace kavra
