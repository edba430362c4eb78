/*
 * Assembles the sidebar panel's content and keeps it in step with the application model. The
 * constructor builds a stack of three pages under one backdrop, connects the signals, then runs
 * the update methods once. The update methods shown here take no values from the signals: they
 * read the current state again, so they can be called at any time and in any order once the
 * widgets exist. Changes in the rows take a second path, through the handlers at the end, into the
 * selection model. The pages use that selection model, so the destructor deletes the widgets
 * first.
 */
#include "Views/SidebarRootView.h"

#include "Views/Components/PasteQueueView.h"

#include "Platform/SystemAppearance.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppModelSidebarSelectionHost.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/SidebarViewModel.h"
#include "ViewModels/StorageState.h"
#include "ViewModels/VaultLock.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/Components/SidebarFilterBar.h"
#include "Views/Components/StyleSheet.h"
#include "Views/ScreenTransition.h"
#include "Views/SidebarContextBanner.h"
#include "Views/SidebarMigrationHoldView.h"
#include "Views/SidebarResultsList.h"
#include "Views/SidebarUnlockView.h"
#include "Views/Theming.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kavra {
namespace {

constexpr double kPinnedUnfocusedOpacity = 0.8;
constexpr double kBackdropOpacity = 0.95;

}  // namespace

// The panel content's container: paints the theme's background at the
// backdrop's opacity (translucent only where a compositor draws the panel so)
// and carries the "SidebarFocused"/"SidebarUnfocused" identifier.
class SidebarRootView::Backdrop final : public QWidget {
public:
    // Sets the property at once, so opacity() has a value to read before the first setLook.
    explicit Backdrop(QWidget* parent) : QWidget(parent) { setProperty("backdropOpacity", kBackdropOpacity); }

    // The opacity is kept in the dynamic property and not in a field, so what a reader of the
    // property sees is also what gets painted. The colour lives in color_, and update() is what
    // asks for the repaint after either has changed.
    void setLook(const QColor& color, double opacity, bool pinnedUnfocused) {
        color_ = color;
        setProperty("backdropOpacity", opacity);
        setObjectName(pinnedUnfocused ? QStringLiteral("SidebarUnfocused") : QStringLiteral("SidebarFocused"));
        update();
    }
    double opacity() const { return property("backdropOpacity").toDouble(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor fill = color_;
        // Replaces the alpha the theme's colour came with and does not multiply it: a background
        // at alpha 0.5 is still filled at 0.95 with the normal opacity.
        fill.setAlphaF(static_cast<float>(opacity()));
        painter.fillRect(rect(), fill);
    }

private:
    QColor color_;
};

// Members are initialized in the order the header declares them, and viewModel_ takes a reference
// to *selectionHost_, so selectionHost_ has to stay declared before it. That order also destroys
// the selection model before its host.
SidebarRootView::SidebarRootView(AppModel& model, ResultsController& sidebarResults, Options options, QWidget* parent)
    : QWidget(parent),
      model_(model),
      sidebarResults_(sidebarResults),
      actions_(withSidebarManager(std::move(options.actions), model)),
      appearance_(options.appearance ? std::move(options.appearance) : SystemAppearance::desktop()),
      selectionHost_(std::make_unique<AppModelSidebarSelectionHost>(model, std::move(options.paste))),
      viewModel_(std::make_unique<SidebarViewModel>(*selectionHost_)) {
    setObjectName(QStringLiteral("SidebarRootView"));
    // Takes the focus only when the field gives it up.
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(minPreferredWidth);
    setMaximumWidth(maxPreferredWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    backdrop_ = new Backdrop(this);
    outer->addWidget(backdrop_);

    // The screen, and under it the toast in a row of its own: laid over the
    // screen it hid the footer and the last rows.
    auto* grid = new QGridLayout(backdrop_);
    grid->setContentsMargins(0, 0, 0, 0);
    screens_ = new QStackedWidget(backdrop_);
    unlockView_ =
        new SidebarUnlockView(model_.vaultLock(), model_.messages(), model_.timerSource(), actions_, screens_);
    holdView_ = new SidebarMigrationHoldView(actions_.presentMigrationPrompt, screens_);
    // Needs viewModel_, which the paste queue and the results list read while they are built. It
    // also makes the search field, so searchLineEdit() can be used below only after this call.
    unlockedContent_ = buildUnlockedContent();
    for (QWidget* page : {static_cast<QWidget*>(unlockView_), static_cast<QWidget*>(holdView_), unlockedContent_})
        screens_->addWidget(page);
    transition_ = new ScreenTransition(screens_);
    grid->addWidget(screens_, 0, 0);
    toastHost_ = new QWidget(backdrop_);
    toastHost_->setObjectName(QStringLiteral("SidebarToastHost"));
    auto* toastRow = new QVBoxLayout(toastHost_);
    toastRow->setContentsMargins(12, 0, 12, 10);
    grid->addWidget(toastHost_, 1, 0);

    applySelectionListeners();
    applyNavigationListeners();
    // Runs before updateScreen is connected to the same unlock signal. Qt calls slots in the order
    // they were connected, so on unlocking handleUnlockedChange asks for the search before the
    // page is switched.
    addChangeHandlers();
    connect(&model_.vaultLock(), &VaultLock::isUnlockedChanged, this, &SidebarRootView::updateScreen);
    connect(&model_.storageState(), &StorageState::isMigratingChanged, this, &SidebarRootView::updateScreen);
    // Whether the panel counts as pinned and unfocused depends on both the auto-hide preference
    // and the keyboard state, so either signal has to run this.
    const auto updateBackdropAndFooter = [this] {
        updateBackdrop();
        updateFooter();
    };
    connect(&model_.preferences(), &AppPreferences::sidebarAutoHideChanged, this, updateBackdropAndFooter);
    connect(&model_, &AppModel::sidebarKeyboardActiveChanged, this, updateBackdropAndFooter);
    // theme() combines the preference with the desktop's colour scheme, so a change of either one
    // leads to updateTheme.
    connect(&model_.preferences(), &AppPreferences::themeModeChanged, this, &SidebarRootView::updateTheme);
    connect(appearance_.get(), &SystemAppearance::colorSchemeChanged, this, &SidebarRootView::updateTheme);
    connect(&model_.messages(), &AppMessages::transientErrorMessageChanged, this, &SidebarRootView::updateToast);
    connect(&model_, &AppModel::currentShortcutDisplayStringChanged, this, &SidebarRootView::updateFooter);
    connect(&model_.preferences(), &AppPreferences::searchExperienceModeChanged, this,
            &SidebarRootView::updateSearchBar);
    // The braced list compiles only while these signals share one signature. A signal with other
    // parameters needs a connect of its own.
    for (auto signal : {&ResultsController::searchQueryChanged, &ResultsController::searchModeChanged,
                        &ResultsController::searchStateChanged, &ResultsController::appSuggestionsChanged,
                        &ResultsController::selectedAppSuggestionIndexChanged, &ResultsController::filterModeChanged,
                        &ResultsController::dedupeAdjacentEnabledChanged, &ResultsController::isShowingContextChanged})
        connect(&sidebarResults_, signal, this, &SidebarRootView::updateSearchBar);

    // The real focus of the field, whatever moved it.
    connect(qApp, &QApplication::focusChanged, this, &SidebarRootView::syncSearchFocused);
    searchLineEdit()->installEventFilter(this);

    // Signals report changes only, so the starting state is applied by hand. The stack's current
    // page is the first one added, the unlock form: with a locked vault updateScreen returns at
    // once, otherwise it switches without animation unless the view is already visible.
    updateScreen();
    updateTheme();
    updateSearchBar();
    updateFooter();
    updateToast();
}

SidebarRootView::~SidebarRootView() {
    for (const NotificationCenter::Token token : observers_) NotificationCenter::shared().removeObserver(token);
    // The content goes while the selection model still exists, and tells no
    // one: a focused field's destruction moves the application's focus.
    disconnect(qApp, nullptr, this, nullptr);
    searchLineEdit()->removeEventFilter(this);
    // Members are destroyed before the QWidget base deletes its children. Left to the base, the
    // results list and the paste queue would outlive the viewModel_ they refer to. Deleting the
    // backdrop here takes the stack, its pages and the toast row with it.
    delete backdrop_;
}

// The width is a fixed preference; the height comes from the layout.
QSize SidebarRootView::sizeHint() const { return {defaultPreferredWidth, QWidget::sizeHint().height()}; }

SidebarRootView::Screen SidebarRootView::currentScreen() const {
    // A locked vault shows the unlock form even while a migration runs.
    if (!model_.vaultLock().isUnlocked()) return Screen::unlock;
    return model_.storageState().isMigrating() ? Screen::migrationHold : Screen::content;
}

// Runs for both the vault and the migration signal, and may find nothing to do: a migration that
// starts while the vault is locked keeps the unlock form, so the method returns before it touches
// a transition still playing.
void SidebarRootView::updateScreen() {
    QWidget* page = unlockedContent_;
    switch (currentScreen()) {
        case Screen::unlock: page = unlockView_; break;
        case Screen::migrationHold: page = holdView_; break;
        case Screen::content: break;
    }
    QWidget* leaving = screens_->currentWidget();
    if (page == leaving) return;
    // The new screen takes input at once; only its picture is still on the way.
    transition_->finish();
    // Without a visible view there is nothing to animate from, so the page is just switched. The
    // old page is pictured before the switch, while it is still the one laid out and shown.
    const bool animate = leaving && isVisible();
    const QPixmap from = animate ? leaving->grab() : QPixmap();
    screens_->setCurrentWidget(page);
    if (!animate) return;
    // The new page may never have been laid out, and a pending layout would run only later from
    // the event loop. Giving it the stack's size and activating its layout now makes the picture
    // below match what stays on screen when the transition ends.
    page->setGeometry(screens_->rect());
    if (page->layout()) page->layout()->activate();
    // Both pages bring their own style. From the unlock form to the content, the leaving picture
    // gets fadeMoveBottom and the arriving one gets fade.
    transition_->play(from, screenTransitionStyle(leaving), page->grab(), screenTransitionStyle(page));
}

ScreenTransitionStyle SidebarRootView::screenTransitionStyle(const QWidget* page) const {
    // The unlock form comes up from the bottom edge while it fades in; the others fade.
    return page == unlockView_ ? ScreenTransitionStyle::fadeMoveBottom : ScreenTransitionStyle::fade;
}

// Worked out again on each call, with nothing cached, so callers get the current theme.
Theme SidebarRootView::theme() const { return model_.preferences().activeTheme(appearance_->colorScheme()); }

// The backdrop paints with a colour of its own that it was handed earlier, so it needs the new one
// given to it explicitly.
void SidebarRootView::updateTheme() {
    applyTheme(this, theme(), model_.preferences().preferredColorSchemeOverride());
    updateBackdrop();
    restyleChrome();
}

// Both conditions must hold. With auto-hide off and the keyboard inactive this is true, and the
// backdrop gets 0.8 and the name SidebarUnfocused. With auto-hide on it is false whatever the
// keyboard state, and the backdrop gets 0.95.
bool SidebarRootView::isPinnedUnfocused() const {
    return !model_.preferences().sidebarAutoHide() && !model_.sidebarKeyboardActive();
}

double SidebarRootView::backdropOpacity() const { return backdrop_->opacity(); }

void SidebarRootView::updateBackdrop() {
    const bool pinnedUnfocused = isPinnedUnfocused();
    backdrop_->setLook(theme().background, pinnedUnfocused ? kPinnedUnfocusedOpacity : kBackdropOpacity,
                       pinnedUnfocused);
}

// Stacks the parts from top to bottom in the order they are added, and fills the part pointers as
// it goes. The caller puts the returned page into the stack.
QWidget* SidebarRootView::buildUnlockedContent() {
    auto* page = new QWidget(screens_);
    page->setObjectName(QStringLiteral("SidebarContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto divider = [this, page] {
        auto* line = new QWidget(page);
        line->setObjectName(QStringLiteral("SidebarDivider"));
        line->setFixedHeight(1);
        dividers_ << line;
        return line;
    };

    column->addWidget(buildSearchBarArea());
    pasteQueueSlot_ = new QWidget(page);
    pasteQueueSlot_->setObjectName(QStringLiteral("SidebarPasteQueueSlot"));
    auto* queueColumn = new QVBoxLayout(pasteQueueSlot_);
    queueColumn->setContentsMargins(0, 0, 0, 0);
    auto* queue = new PasteQueueView(model_.pasteQueueState(), model_.captureControl(), model_.preferences(),
                                     PasteQueuePlace::sidebar, static_cast<int>(viewModel_->selectedIds().size()),
                                     pasteQueueSlot_);
    queueColumn->addWidget(queue);
    // The constructor argument gives the queue its starting count; this connection keeps it
    // current. The queue is the context object, so the connection ends when the queue is
    // destroyed.
    connect(viewModel_.get(), &SidebarViewModel::selectedIdsChanged, queue,
            [this, queue] { queue->setSelectedCount(static_cast<int>(viewModel_->selectedIds().size())); });
    column->addWidget(pasteQueueSlot_);
    column->addWidget(divider());
    banner_ = new SidebarContextBanner([this] { sidebarResults_.exitContextHistory(); }, page);
    column->addWidget(banner_);
    // With no source given, the list follows the sidebar's controller through its signals, so this
    // class does not call the list's reactions for changes in the results. It still has to pass on
    // the search field's focus, which handleSearchFocusedChange does.
    resultsList_ = new SidebarResultsList(model_, sidebarResults_, *viewModel_,
                                          {.source = std::nullopt,
                                           .timers = {},
                                           .deleteClip =
                                               [model = QPointer<AppModel>(&model_)](const ClipListItem& item) {
                                                   // The guarded pointer turns a deletion into a no-op
                                                   // once the model is gone.
                                                   if (model) model->deleteClip(item);
                                               }},
                                          page);
    // The stretch of 1 gives the spare height to the list; the other parts have none.
    column->addWidget(resultsList_, 1);
    column->addWidget(divider());
    column->addWidget(buildFooter());
    return page;
}

// --- Change handlers ---

void SidebarRootView::addChangeHandlers() {
    // A new query, filter or order makes a different list, so the selection is reset. A refresh of
    // the rows goes through reconcileSelectionAfterRefresh instead.
    for (auto signal : {&ResultsController::searchQueryChanged, &ResultsController::filterModeChanged,
                        &ResultsController::sortModeChanged})
        connect(&sidebarResults_, signal, this, [this] { viewModel_->resetSelectionOnResultsChange(); });
    // Remembers the rows already there, so a first signal that brings the same ids is not taken
    // for a change.
    displayedEventIds_.clear();
    for (const ClipListItem& item : sidebarResults_.searchResults()) displayedEventIds_ << item.id;
    connect(&sidebarResults_, &ResultsController::searchResultsChanged, this, [this] {
        // The ids as a whole: a new order counts as a change.
        QList<std::int64_t> ids;
        ids.reserve(sidebarResults_.searchResults().size());
        for (const ClipListItem& item : sidebarResults_.searchResults()) ids << item.id;
        // Going from 1, 2, 3 to 1, 3, 2 passes on to the handler, while the same ids in the same
        // order stop here even if the items' other contents differ.
        if (ids == displayedEventIds_) return;
        // Stored before the handler runs, so a signal raised from inside it is compared with the
        // new ids.
        displayedEventIds_ = std::move(ids);
        handleDisplayedResultsChange();
    });
    // This path skips the comparison of ids, so a new identity token reconciles the selection even
    // when the rows are the same. One refresh may run the handler through both signals.
    connect(&sidebarResults_, &ResultsController::resultsIdentityTokenChanged, this,
            &SidebarRootView::handleDisplayedResultsChange);
    connect(&model_.vaultLock(), &VaultLock::isUnlockedChanged, this, &SidebarRootView::handleUnlockedChange);
    // The search field's focus is followed by syncSearchFocused.
    connect(viewModel_.get(), &SidebarViewModel::deleteUnlockedChanged, this, [this] { filterBar_->refresh(); });
}

void SidebarRootView::handleDisplayedResultsChange() {
    // The history around a clip places its selection itself.
    if (sidebarResults_.isShowingContext()) return;
    viewModel_->reconcileSelectionAfterRefresh();
}

void SidebarRootView::handleUnlockedChange() {
    // Searched as soon as the vault opens; locking changes nothing here.
    if (!model_.vaultLock().isUnlocked()) return;
    // The controller learns that the vault is open before it is asked to search, so the search
    // starts with that state already set.
    sidebarResults_.setUnlocked(true);
    sidebarResults_.performSearch();
}

// The model and the list are told of both gaining and losing the focus. The selection is touched
// only on gaining it, so leaving the field keeps the selection as it stands.
void SidebarRootView::handleSearchFocusedChange(bool focused) {
    model_.setSidebarSearchBarFocused(focused);
    resultsList_->setSearchBarFocused(focused);
    if (!focused) return;
    // Typing starts over: no chosen row and no multiple selection; the cursor stays.
    model_.setSidebarHasExplicitSelection(false);
    viewModel_->clearMultiSelection();
    // Comes after the clearing, because it hands the model the index and ids as they are at that
    // moment. Called earlier, it would pass on the old multiple selection.
    model_.syncSidebarSelection(viewModel_->selectedIndex(), viewModel_->selectedIds());
}

}  // namespace kavra
