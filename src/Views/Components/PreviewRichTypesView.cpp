/*
 * Fills the Details tab for one content: it asks AppModel for the stored entries and shows a
 * waiting page, an empty page or a scrolled list of rows. A load starts in load(), which turns the
 * waiting page on, and ends in applyLoaded(), which fits the selection and the expansions to the
 * new list before the rows are built. Header clicks and notification commands change the selected
 * index or the set of expanded positions, and updateRows() then pushes both to the rows and emits
 * stateChanged. Language and theme changes redo the view's own labels and symbol, not the rows.
 */
#include "Views/Components/PreviewRichTypesView.h"

#include "Models/LanguageManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/PreviewDetailRules.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/RichTypeEntryRow.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kavra {

PreviewRichTypesView::PreviewRichTypesView(AppModel& model, std::int64_t contentId, QWidget* parent)
    : QWidget(parent), model_(model), contentId_(contentId) {
    setObjectName(QStringLiteral("PreviewRichTypesView"));
    // A DisplayState is cast straight to a page index, so the pages must be added in the order of
    // the enum: loading 0, empty 1, list 2.
    states_ = new QStackedLayout(this);

    auto* loadingPage = new QWidget(this);
    auto* loadingRow = new QHBoxLayout(loadingPage);
    loadingRow->setSpacing(8);
    loadingRow->addStretch();
    loadingRow->addWidget(new BusyIndicator(16, loadingPage));
    loadingText_ = new QLabel(loadingPage);
    loadingText_->setFont(textFont(TextStyle::caption));
    loadingRow->addWidget(loadingText_);
    loadingRow->addStretch();
    states_->addWidget(loadingPage);

    auto* emptyPage = new QWidget(this);
    emptyPage->setObjectName(QStringLiteral("RichTypesEmptyState"));
    auto* emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch();
    emptySymbol_ = new QLabel(emptyPage);
    emptySymbol_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptySymbol_);
    emptyTitle_ = new QLabel(emptyPage);
    emptyTitle_->setFont(textFont(TextStyle::callout));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyTitle_);
    emptyDetail_ = new QLabel(emptyPage);
    emptyDetail_->setFont(textFont(TextStyle::caption));
    emptyDetail_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyDetail_);
    emptyColumn->addStretch();
    states_->addWidget(emptyPage);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("RichTypesList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it. Its layout is set before that call, as QScrollArea requires.
    rowsHost_ = new QWidget;
    rowsHost_->setObjectName(QStringLiteral("RichTypesRows"));
    rowsColumn_ = new QVBoxLayout(rowsHost_);
    rowsColumn_->setContentsMargins(16, 16, 16, 16);
    rowsColumn_->setSpacing(8);
    rowsColumn_->addStretch();
    scroll->setWidget(rowsHost_);
    states_->addWidget(scroll);

    // Moves stop at the ends: with 3 entries, moveDown at index 2 gives min(3, 2) = 2. On an empty
    // list the same line would give -1; the observer below returns before it gets there.
    const std::pair<QString, std::function<void()>> commands[] = {
        {PreviewDetailsCommand::moveUp, [this] { selectedIndex_ = std::max(selectedIndex_ - 1, 0); }},
        {PreviewDetailsCommand::moveDown,
         [this] { selectedIndex_ = std::min(selectedIndex_ + 1, int(entries_.size()) - 1); }},
        {PreviewDetailsCommand::toggleExpanded, [this] { toggleExpanded(selectedIndex_); }},
        {PreviewDetailsCommand::expand, [this] { expandedIndices_.insert(selectedIndex_); }},
        {PreviewDetailsCommand::collapse, [this] { expandedIndices_.remove(selectedIndex_); }},
    };
    for (const auto& command : commands) {
        // The action is copied into the observer, since the array is gone once the constructor
        // returns.
        observers_.push_back(NotificationCenter::shared().addObserver(command.first, [this, apply = command.second] {
            // Commands act on the loaded list, also while a reload runs.
            if (entries_.isEmpty()) return;
            apply();
            updateRows();
        }));
    }
    connect(&LanguageManager::shared(), &LanguageManager::refreshTokenChanged, this,
            &PreviewRichTypesView::retranslate);
    retranslate();
    load();
}

PreviewRichTypesView::~PreviewRichTypesView() {
    // The observers capture this, so none may stay registered after the view is destroyed.
    for (NotificationCenter::Token token : observers_) NotificationCenter::shared().removeObserver(token);
}

void PreviewRichTypesView::setContentId(std::int64_t contentId) {
    if (contentId == contentId_) return;
    contentId_ = contentId;
    load();
}

PreviewRichTypesView::DisplayState PreviewRichTypesView::displayState() const {
    if (isLoading_) return DisplayState::loading;
    return entries_.isEmpty() ? DisplayState::empty : DisplayState::list;
}

RichTypeEntryRow* PreviewRichTypesView::row(int position) const {
    return position >= 0 && position < rows_.size() ? rows_[position] : nullptr;
}

void PreviewRichTypesView::toggleExpanded(int position) {
    if (!expandedIndices_.remove(position)) expandedIndices_.insert(position);
    updateRows();
}

void PreviewRichTypesView::load() {
    // The generation, not the content id, marks an answer as current: going from content A to B
    // and back to A also drops the answer to the first request for A. The waiting state is set
    // before the fetch, so an answer always finds it in place and ends it.
    const std::uint64_t generation = ++loadGeneration_;
    isLoading_ = true;
    states_->setCurrentIndex(static_cast<int>(DisplayState::loading));
    emit stateChanged();
    QPointer<PreviewRichTypesView> self(this);
    model_.fetchRichTypes(contentId_, [self, generation](QList<RichTypeEntry> entries) {
        if (!self || generation != self->loadGeneration_) return;
        self->applyLoaded(std::move(entries));
    });
}

void PreviewRichTypesView::applyLoaded(QList<RichTypeEntry> entries) {
    entries_ = std::move(entries);
    // With selection 4 and 3 new entries this gives min(4, 2) = 2. For an empty list the inner max
    // turns -1 into 0, so the index never becomes negative.
    selectedIndex_ = std::min(selectedIndex_, std::max(0, int(entries_.size()) - 1));
    for (auto it = expandedIndices_.begin(); it != expandedIndices_.end();)
        it = *it < entries_.size() ? std::next(it) : expandedIndices_.erase(it);
    // Cleared before the rows are rebuilt, because updateRows() emits stateChanged and its
    // listeners must already read the new display state.
    isLoading_ = false;
    rebuildRows();
    states_->setCurrentIndex(static_cast<int>(displayState()));
    emit stateChanged();
}

void PreviewRichTypesView::rebuildRows() {
    // Deleting a row also takes it out of the layout, which leaves just the stretch added by the
    // constructor.
    qDeleteAll(rows_);
    rows_.clear();
    for (int position = 0; position < entries_.size(); ++position) {
        auto* row = new RichTypeEntryRow(entries_[position], position, rowsHost_, &model_.timerSource());
        // A click on the header moves the row open or shut; keys change it at once.
        connect(row, &RichTypeEntryRow::toggleRequested, this, [this, position] {
            if (!expandedIndices_.remove(position)) expandedIndices_.insert(position);
            updateRows(position);
        });
        // Inserting at the row's own position keeps the rows in entry order and the stretch after
        // the last one, so a short list stays at the top.
        rowsColumn_->insertWidget(position, row);
        rows_.append(row);
    }
    updateRows();
}

// Writes the selection and expansion state to every row, so callers need only change the fields
// first. The default of -1 equals no position, so then no row is told to animate.
void PreviewRichTypesView::updateRows(int animatedPosition) {
    for (int position = 0; position < rows_.size(); ++position) {
        rows_[position]->setSelected(position == selectedIndex_);
        rows_[position]->setExpanded(expandedIndices_.contains(position), position == animatedPosition);
    }
    emit stateChanged();
}

bool PreviewRichTypesView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) retranslate();
    return QWidget::event(event);
}

// Serves language and theme changes alike. The symbol is a pixmap drawn in one colour and for one
// pixel ratio, so a new theme needs a new one.
void PreviewRichTypesView::retranslate() {
    const Theme& theme = themeOf(this);
    loadingText_->setText(localized(QStringLiteral("Loading types...")));
    setTextColor(loadingText_, theme.textSecondary);
    emptySymbol_->setPixmap(
        symbolPixmap(QStringLiteral("doc.text.magnifyingglass"), theme.textTertiary, 32, devicePixelRatioF()));
    emptyTitle_->setText(localized(QStringLiteral("No additional types stored")));
    setTextColor(emptyTitle_, theme.textSecondary);
    emptyDetail_->setText(localized(QStringLiteral("Rich types are captured for new clipboard entries.")));
    setTextColor(emptyDetail_, theme.textTertiary);
}

}  // namespace kavra
