/*
 * Builds the pane that shows clip history and search results, and keeps it in step with the
 * results controller, the preferences and the vault lock. A context banner sits above a stack of
 * three pages: a short-query notice, a first-batch spinner and the clip list, over which a loading
 * footer floats. Changes in those sources mostly end in one refresh, which reads the current
 * values again and decides banner, page, footer and row layout from them. Keyboard and selection
 * logic lives in the navigation object: the list asks it which row is highlighted and reports
 * clicks to it, and it sends scroll requests back. The list borrows the thumbnail loader owned
 * here, which fixes the order of destruction.
 */
#include "Views/Components/HistoryContentArea.h"

#include "Models/LanguageManager.h"
#include "Services/Search/SearchQuery.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/ClipRowFactory.h"
#include "ViewModels/HistoryListModel.h"
#include "ViewModels/PasteQueueState.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/VaultLock.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/HistoryListView.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/RowThumbnailLoader.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kavra {

namespace {
// Minimum and maximum both 0 put a QProgressBar in its busy state, which moves without a
// percentage.
QProgressBar* spinner(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(120);
    return bar;
}
}  // namespace

// The order matters. The navigation exists before the list because the list's callbacks call it,
// and restyle() and refresh() come after the widgets they dereference have been made.
HistoryContentArea::HistoryContentArea(AppModel& model, ResultsController& results, std::shared_ptr<TimerSource> timers,
                                       QWidget* parent)
    : QWidget(parent),
      model_(model),
      results_(results),
      thumbnails_(std::make_unique<RowThumbnailLoader>(model.blobFileReader())) {
    setObjectName(QStringLiteral("HistoryContentArea"));
    navigation_ = new HistoryNavigation(HistoryNavigation::sourceFor(results, model), timers, this);
    navigation_->bind(results, model);

    list_ = new HistoryListView(
        HistoryListView::Options{
            .accessibilityPrefix = QStringLiteral("HistoryRow"),
            .timers = timers,
            .configure =
                [this](const ClipListItem& item, int row) {
                    // One flag feeds both isSelected and isCursor, so here the two never differ.
                    // The flag and deleteUnlocked_ are read when a row is configured; a change to
                    // either reaches the screen once the list configures its rows again.
                    const bool highlighted = navigation_->isRowHighlighted(row);
                    return ClipRowFactory::standardConfiguration(item, results_, model_,
                                                                 {.accessibilityPrefix = QStringLiteral("HistoryRow"),
                                                                  .showDelete = deleteUnlocked_,
                                                                  .isSelected = highlighted,
                                                                  .isCursor = highlighted});
                },
            .actions =
                [this](const ClipListItem& item, int row) {
                    // Delete and preview hold a copy of the item, so they act on this clip even if
                    // the list has changed since. Select holds the row number given when the
                    // actions were made.
                    return ClipRowFactory::standardActions(
                        item, results_, model_,
                        {.onDelete = [this, item] { model_.deleteClip(item); },
                         .onSelect = [this, row](ClickModifiers modifiers) { navigation_->selectRow(row, modifiers); },
                         .onPreview = [this, item] { navigation_->presentPreview(item); }});
                },
            .rowAppeared = [this](const ClipListItem& item) { navigation_->rowAppeared(item); },
            .thumbnails = thumbnails_.get(),
            .theme = model.preferences().activeTheme(ColorScheme::light),
        },
        this);
    // After the navigation's own binding: the selection has followed its
    // clip by the time the list shows the new rows.
    list_->listModel().bind(results);
    connect(&list_->listModel(), &HistoryListModel::rowsChanged, navigation_, &HistoryNavigation::rowsShown);

    // Context banner: on the surface colour, a divider under it.
    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("ContextBanner"));
    // Lets the banner paint the background and border that restyle() gives it through its style
    // sheet.
    banner_->setAttribute(Qt::WA_StyledBackground);
    auto* bannerLayout = new QHBoxLayout(banner_);
    bannerLayout->setContentsMargins(16, 8, 16, 8);
    bannerLayout->setSpacing(12);
    bannerSymbol_ = new QLabel(banner_);
    bannerSymbol_->setObjectName(QStringLiteral("ContextBannerSymbol"));
    bannerLayout->addWidget(bannerSymbol_, 0, Qt::AlignVCenter);
    bannerText_ = new QLabel(localized(QStringLiteral("Showing history around a clip")), banner_);
    bannerText_->setObjectName(QStringLiteral("ContextBannerText"));
    bannerText_->setFont(systemFont(11));
    bannerLayout->addWidget(bannerText_, 0, Qt::AlignVCenter);
    bannerLayout->addStretch();
    backButton_ = new QPushButton(localized(QStringLiteral("Back to results")), banner_);
    backButton_->setObjectName(QStringLiteral("ExitContextButton"));
    backButton_->setFont(systemFont(12, QFont::DemiBold));
    // A click on the button leaves the keyboard focus where it was.
    backButton_->setFocusPolicy(Qt::NoFocus);
    kavraCursor(backButton_);
    connect(backButton_, &QPushButton::clicked, this, [this] { results_.exitContextHistory(); });
    bannerLayout->addWidget(backButton_, 0, Qt::AlignVCenter);

    // Short-query notice: the symbol over the hint, centred.
    shortQuery_ = new QWidget(this);
    auto* shortLayout = new QVBoxLayout(shortQuery_);
    shortLayout->setSpacing(12);
    shortLayout->addStretch();
    shortQuerySymbol_ = new QLabel(shortQuery_);
    shortQuerySymbol_->setObjectName(QStringLiteral("ShortQueryNoticeSymbol"));
    shortQuerySymbol_->setAlignment(Qt::AlignCenter);
    shortLayout->addWidget(shortQuerySymbol_);
    shortQueryText_ = new QLabel(shortQuery_);
    shortQueryText_->setObjectName(QStringLiteral("ShortQueryNotice"));
    shortQueryText_->setAlignment(Qt::AlignCenter);
    shortQueryText_->setFont(textFont(TextStyle::callout));
    shortLayout->addWidget(shortQueryText_);
    shortLayout->addStretch();

    // First-batch spinner.
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("SearchInitialLoadingIndicator"));
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addStretch();
    loadingLayout->addWidget(spinner(loading_), 0, Qt::AlignHCenter);
    loadingLayout->setSpacing(12);
    auto* searching = new QLabel(localized(QStringLiteral("Searching...")), loading_);
    searching->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(searching);
    loadingLayout->addStretch();

    auto* results_area = new QWidget(this);
    stack_ = new QStackedLayout(results_area);
    // The first widget added becomes the current page, so the notice stands until the refresh() at
    // the end of the constructor picks the right one.
    stack_->addWidget(shortQuery_);
    stack_->addWidget(loading_);
    stack_->addWidget(list_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(banner_);
    column->addWidget(results_area, 1);

    // "Searching more..." over the bottom edge of the list.
    footer_ = new QWidget(list_);
    // The footer is a child of the list and in no layout: placeFooter() sets its geometry, and it
    // is deleted together with the list.
    footer_->setObjectName(QStringLiteral("HistorySearchLoadingFooter"));
    footer_->setAttribute(Qt::WA_StyledBackground);
    auto* footerLayout = new QHBoxLayout(footer_);
    footerLayout->setContentsMargins(12, 10, 12, 10);
    footerLayout->setSpacing(10);
    footerLayout->addWidget(new BusyIndicator(14, footer_));
    footerText_ = new QLabel(localized(QStringLiteral("Searching more...")), footer_);
    footerText_->setFont(systemFont(10));
    footerLayout->addWidget(footerText_);
    footerLayout->addStretch();
    restyle();

    // These signals share one type, so a single loop can connect them. A change that raises
    // several of them runs refresh() several times, which is harmless as it derives everything
    // from current values.
    for (auto signal :
         {&ResultsController::searchQueryChanged, &ResultsController::searchModeChanged,
          &ResultsController::searchStateChanged, &ResultsController::isShowingContextChanged,
          &ResultsController::contextSessionTokenChanged, &ResultsController::shouldShowSearchLoadingFooterChanged,
          &ResultsController::searchResultsChanged, &ResultsController::committedSearchQueryChanged,
          &ResultsController::highlightBlinkItemIdChanged})
        connect(&results, signal, this, &HistoryContentArea::refresh);
    // Qt calls slots in the order they were connected, so for this signal the rows are refreshed
    // before their blink state is told of the new clip.
    connect(&results, &ResultsController::highlightBlinkItemIdChanged, this,
            [this] { list_->rowStates().highlightBlinkItemChanged(results_.highlightBlinkItemId()); });
    connect(&model.vaultLock(), &VaultLock::isUnlockedChanged, this, [this] {
        // Sealed thumbnails must not outlive the key, nor a store's pictures the store.
        if (!model_.vaultLock().isUnlocked()) thumbnails_->invalidateAll();
        refresh();
    });
    connect(&model.preferences(), &AppPreferences::searchExperienceModeChanged, this, &HistoryContentArea::refresh);
    // An automated run asks for a clip's preview through the model.
    connect(&model, &AppModel::mainPreviewRequestEventIdChanged, this, [this] {
        const std::optional<std::int64_t> requested = model_.mainPreviewRequestEventId();
        if (!requested) return;
        navigation_->openPreviewForUITest(*requested, results_.results());
        // Queued, so the request is cleared after the handlers of this change have run and not in
        // the middle of them. The id is compared again because a newer request may have come
        // first: if 7 was asked for and 9 is set before this runs, the call for 7 leaves 9 in
        // place.
        QMetaObject::invokeMethod(
            this,
            [this, id = *requested] {
                if (model_.mainPreviewRequestEventId() == id) model_.setMainPreviewRequestEventId(std::nullopt);
            },
            Qt::QueuedConnection);
    });
    // Each row shows its place in the paste queue.
    connect(&model.pasteQueueState(), &PasteQueueState::pasteQueueChanged, list_, &HistoryListView::refreshRows);
    // The row configuration takes its highlight from the navigation, so the rows are configured
    // again when the selection or the search field's focus moves.
    for (auto signal : {&HistoryNavigation::selectedIndexChanged, &HistoryNavigation::searchFieldFocusedChanged})
        connect(navigation_, signal, list_, &HistoryListView::refreshRows);
    // With the list as context object, Qt drops this connection when the list is deleted, so the
    // lambda can't run on a dead list_.
    connect(navigation_, &HistoryNavigation::scrollToRowRequested, list_,
            [this](int row, bool centred, bool animated) { list_->scrollToRow(row, centred, animated); });
    connect(navigation_, &HistoryNavigation::placeRowRequested, list_,
            [this](int row, int top) { list_->placeRow(row, top); });
    // Gives the navigation a view of what is on screen without knowing the list. The first two
    // answers describe the rows as they stood before a change, which lets it keep the reader's
    // place. The callbacks dereference list_ and are valid as long as the list lives.
    navigation_->setViewport({
        .stoodAtTop = [this] { return list_->stoodAtTopBeforeChange(); },
        .rowTopBefore = [this](qint64 eventId) { return list_->rowTopBeforeChange(eventId); },
        .showsRow = [this](int row) { return list_->showsRow(row); },
    });
    // Recorded before the first refresh(), which would otherwise compare against an unset
    // generation and could drop the thumbnails needlessly.
    lastStoreGeneration_ = results.storeGeneration();
    refresh();
}

// Left to QWidget's destructor, the list would go after this class's members, when the loader it
// points to is already gone.
HistoryContentArea::~HistoryContentArea() {
    // The list cancels its thumbnail requests as it goes: before the loader does.
    delete list_;
    list_ = nullptr;
}

// The rows are laid out again because their configuration includes the delete control; an
// unchanged value skips that work.
void HistoryContentArea::setDeleteUnlocked(bool unlocked) {
    if (deleteUnlocked_ == unlocked) return;
    deleteUnlocked_ = unlocked;
    list_->relayoutRows();
}

// The argument goes to the list alone. The banner, notice and footer take their colours from
// themeOf(this) in restyle().
void HistoryContentArea::setTheme(const Theme& theme) {
    list_->setTheme(theme);
    restyle();
}

bool HistoryContentArea::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QWidget::event(event);
}

// The symbols are pixmaps with the colour and pixel ratio drawn in, so they are made again here
// and don't follow a theme change by themselves.
void HistoryContentArea::restyle() {
    const Theme& theme = themeOf(this);
    const qreal ratio = devicePixelRatioF();
    // The #ContextBanner selector keeps the background and the bottom border off the labels
    // inside, which would inherit an unqualified rule.
    setStyleSheetIfChanged(banner_, QStringLiteral("#ContextBanner { background: %1; border-bottom: 1px solid %2; }")
                                        .arg(cssColor(theme.surface), cssColor(theme.border)));
    bannerSymbol_->setPixmap(symbolPixmap(QStringLiteral("clock.arrow.circlepath"), theme.textSecondary, 14, ratio));
    setStyleSheetIfChanged(bannerText_, QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    setStyleSheetIfChanged(backButton_,
                           QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: "
                                          "6px; padding: 4px 10px; }")
                               .arg(cssColor(theme.accentText), cssColor(theme.accent)));
    shortQuerySymbol_->setPixmap(symbolPixmap(QStringLiteral("text.magnifyingglass"), theme.textSecondary, 32, ratio));
    setStyleSheetIfChanged(shortQueryText_, QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    QColor surface = theme.surface;
    // Slightly translucent, so the rows beneath show through faintly.
    surface.setAlphaF(0.95f);
    setStyleSheetIfChanged(footer_,
                           QStringLiteral("#HistorySearchLoadingFooter { background: %1; border: 1px solid %2; "
                                          "border-radius: 10px; } QLabel { color: %3; }")
                               .arg(cssColor(surface), cssColor(theme.border), cssColor(theme.textSecondary)));
}

// Judges the query as it stands in the field, not the committed one, so the notice can react
// before a search has run.
bool HistoryContentArea::isShortQuery() const {
    return buildSearchQueryPlan(results_.searchQuery(), results_.searchMode()).shouldShowShortQueryHint;
}

// Names what the list is showing. All plain results share one identity, while each context session
// has its own: token 3 gives "content-context-3", and moving on to token 4 counts as a new list
// even though the banner stays up.
QString HistoryContentArea::contentListIdentity() const {
    if (!results_.isShowingContext()) return QStringLiteral("content-results");
    return QStringLiteral("content-context-") + QString::number(results_.contextSessionToken());
}

// Safe to call repeatedly: it keeps no state beyond the last store generation and the last layout
// key, both used to skip expensive work.
void HistoryContentArea::refresh() {
    if (results_.storeGeneration() != lastStoreGeneration_) {
        // A replaced or reset store reuses blob names: its pictures start over.
        lastStoreGeneration_ = results_.storeGeneration();
        thumbnails_->invalidateAll();
    }
    banner_->setVisible(results_.isShowingContext());
    shortQueryText_->setText(model_.preferences().searchExperienceMode() == SearchExperienceMode::rich
                                 ? localized(QStringLiteral("Use @app or type at least 3 characters to search."))
                                 : localized(QStringLiteral("Type at least 3 characters to search.")));
    // The first match wins. A query that is too short shows the notice even if older results
    // remain; the spinner needs both an empty result and a first batch under way. An empty result
    // after loading therefore shows the list page.
    if (isShortQuery()) {
        stack_->setCurrentWidget(shortQuery_);
    } else if (results_.searchResults().isEmpty() && results_.isLoadingFirstBatch()) {
        stack_->setCurrentWidget(loading_);
    } else {
        stack_->setCurrentWidget(list_);
    }
    list_->setListIdentity(contentListIdentity(), /*animated=*/true);
    // Visibility is set before placeFooter(), which reads it to decide the list's bottom inset.
    footer_->setVisible(results_.shouldShowSearchLoadingFooter());
    placeFooter();
    // These three values call for a full relayout when one of them changes; otherwise a lighter
    // row refresh is enough. Typing that has not yet changed the committed query, for example,
    // leaves the key as it was.
    const auto layoutKey = std::make_tuple(results_.committedSearchQuery(), results_.isShowingContext(),
                                           model_.preferences().sensitiveRevealUnlocked());
    if (layoutKey != lastLayoutKey_) {
        lastLayoutKey_ = layoutKey;
        list_->relayoutRows();
    } else {
        list_->refreshRows();
    }
}

void HistoryContentArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFooter();
}

void HistoryContentArea::placeFooter() {
    const QSize hint = footer_->sizeHint();
    // Keeps 16 pixels free at each side and 8 below. In a list 400 wide and 600 high, a hint 34
    // high gives x 16, y 558, width 368. A list narrower than 32 gets width 0 instead of a
    // negative one.
    footer_->setGeometry(16, list_->height() - hint.height() - 8, std::max(0, list_->width() - 32), hint.height());
    footer_->raise();
    // The inset covers the footer, the 8 pixels under it and 8 more above, so the last row can
    // scroll clear of it: a 34-pixel footer reserves 50. A hidden footer reserves nothing.
    list_->setBottomInset(footer_->isVisible() ? hint.height() + 16 : 0);
}

}  // namespace kavra
