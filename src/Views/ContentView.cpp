/*
 * Picks one of six screens from the model's flags, keeps their pages in a stack and changes page
 * at once or with a transition. The constructor builds the pages, connects the model's signals and
 * then runs the update methods once to match the present state. From then on a change of flag
 * leads to updateScreen, which asks chooseScreen afresh instead of trusting what the signal meant.
 * User input goes the other way: closures given to the child views write to the results
 * controller, the preferences or the actions, and the resulting signals refresh the views. Key
 * presses arrive through an application-wide filter that is in place from show to hide.
 */
#include "Views/ContentView.h"

#include "Models/LanguageManager.h"
#include "Platform/SystemAppearance.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/StorageState.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/VaultLock.h"
#include "ViewModels/AppMessages.h"
#include "Views/Components/Animation.h"
#include "Views/Components/ClipboardContentView.h"
#include "Views/Components/HistoryContentArea.h"
#include "Views/Components/HistoryKeyFilter.h"
#include "Views/Components/ModePickerView.h"
#include "Views/Components/PasteQueueView.h"
#include "Views/Components/PreviewDetailView.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/Components/SidebarFilterBar.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Components/TransientErrorToast.h"
#include "Views/Components/UnlockView.h"
#include "Views/Components/VaultScreenBindings.h"
#include "Views/MigrationHoldView.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/ScreenTransition.h"
#include "Views/Theming.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kavra {

namespace {

// An action the window's owner leaves out goes to the model's own operation.
ContentScreenActions withModelOperations(ContentScreenActions actions, AppModel& model) {
    // The closures below copy this guarded pointer, so calling one after the model is destroyed
    // does nothing.
    QPointer<AppModel> target(&model);
    const auto orModel = [&target](auto& action, auto call) {
        // An action the owner supplied is kept untouched. The generic parameter list lets one
        // closure fit both the actions without arguments and the two that take a password string.
        if (!action)
            action = [target, call](auto&&... arguments) {
                if (target) ((*target).*call)(arguments...);
            };
    };
    orModel(actions.switchToEncryptedMode, &AppModel::switchToEncryptedMode);
    orModel(actions.switchToPlainMode, &AppModel::switchToPlainMode);
    orModel(actions.initializeVault, &AppModel::initializeVault);
    orModel(actions.unlockWithPassword, &AppModel::unlockWithPassword);
    orModel(actions.attemptBiometricUnlock, &AppModel::reauthenticateWithBiometrics);
    orModel(actions.resetEverything, &AppModel::resetEverything);
    orModel(actions.autoUnlockIfPossible, &AppModel::autoUnlockIfPossible);
    // onboardingViewModel and showSettings get no fallback here and may still be empty;
    // ensureOnboardingView tests for that before it calls the first.
    return actions;
}

// How each screen comes and goes.
ScreenTransitionStyle transitionStyle(ContentScreen screen) {
    // The switch has no default label, so compilers can warn when a new screen lacks a style. The
    // return after it serves values outside the enumeration.
    switch (screen) {
        case ContentScreen::onboarding:
        case ContentScreen::modePicker:
        case ContentScreen::migrationHold: return ScreenTransitionStyle::fade;
        case ContentScreen::mainContent: return ScreenTransitionStyle::moveTrailing;
        case ContentScreen::passwordPromptNotice: return ScreenTransitionStyle::none;
        case ContentScreen::unlock: return ScreenTransitionStyle::moveBottom;
    }
    return ScreenTransitionStyle::none;
}

}  // namespace

// The local key monitor: sees each key-down of the application once (as its
// window receives it) and hands it to the view.
class ContentView::KeyMonitor final : public QObject {
public:
    // A filter on the application object sees events for all its objects, so keys pressed in the
    // application's other windows come through here too.
    explicit KeyMonitor(ContentView& view) : view_(view) { qApp->installEventFilter(this); }
    ~KeyMonitor() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt hands a key press to the QWindow first and then to the focus widget and perhaps its
        // parents. Accepting the window's delivery alone keeps one press from being handled
        // several times.
        if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
        // Returning true stops the event at the window, so no widget gets the key; false lets it
        // travel on as usual.
        return view_.handleKeyEvent(static_cast<QKeyEvent*>(event));
    }

private:
    ContentView& view_;
};

// The order in the body matters: the update calls at the end use the pages, the search field and
// the transition without creating them, so these must exist by then.
ContentView::ContentView(AppModel& model, ResultsController& mainResults, std::shared_ptr<SystemAppearance> appearance,
                         ContentScreenActions actions, QWidget* parent)
    : QWidget(parent),
      model_(model),
      mainResults_(mainResults),
      appearance_(std::move(appearance)),
      actions_(withModelOperations(std::move(actions), model)) {
    setObjectName(QStringLiteral("ContentView"));
    setMinimumSize(960, 720);
    bannerMotion_ = std::make_unique<Animator>(model_.timerSource(), this);
    setLocale(kavra::locale(model_.preferences().appLanguage()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    screens_ = new QStackedWidget(this);
    column->addWidget(screens_);

    modePickerView_ =
        new ModePickerView(actions_.switchToEncryptedMode, actions_.switchToPlainMode, activeTheme(), screens_);
    // The same widget is held twice: as a plain page for screenPage, and by its own type for the
    // calls that set its theme.
    modePickerPage_ = modePickerView_;
    unlockView_ = new UnlockView(unlockViewInputs(model_.vaultLock(), model_.storageState(), model_.messages()),
                                 {.onSetup = actions_.initializeVault,
                                  .onUnlock = actions_.unlockWithPassword,
                                  // Only after an idle lock does the biometric unlock act.
                                  .onBiometric =
                                      [this] {
                                          // The flag is read when the button is used, because this
                                          // view is built once while the lock's state keeps
                                          // changing.
                                          if (model_.vaultLock().needsReauthentication())
                                              actions_.attemptBiometricUnlock();
                                      },
                                  .onReset = actions_.resetEverything},
                                 activeTheme(), screens_);
    unlockPage_ = unlockView_;
    migrationHoldPage_ = new MigrationHoldView(screens_);
    mainContentPage_ = buildMainContent();
    noticePage_ = buildPasswordPromptNotice();
    // A QStackedWidget makes the first page added the current one, so the mode picker is current
    // until updateScreen runs below. The walkthrough is absent here because ensureOnboardingView
    // adds it on demand.
    for (QWidget* page : {modePickerPage_, migrationHoldPage_, mainContentPage_, noticePage_, unlockPage_})
        screens_->addWidget(page);
    transition_ = new ScreenTransition(screens_);

    const auto updateAtOnce = [this] { updateScreen(ScreenChange::immediate); };
    // The list takes pointers to members of one type, so a signal with another signature or from
    // another class needs its own connect.
    for (auto signal : {&StorageState::showOnboardingChanged, &StorageState::isMigratingChanged,
                        &StorageState::isPasswordPromptPresentedChanged, &StorageState::migrationTotalChanged})
        connect(&model_.storageState(), signal, this, updateAtOnce);
    for (auto signal : {&VaultLock::needsSetupChanged, &VaultLock::isUnlockInProgressChanged,
                        &VaultLock::needsReauthenticationChanged})
        connect(&model_.vaultLock(), signal, this, updateAtOnce);
    const auto updateAnimated = [this] { updateScreen(ScreenChange::animated); };
    connect(&model_.storageState(), &StorageState::showModePickerChanged, this, updateAnimated);
    // This connection is made before the one below that closes the preview. Direct connections run
    // in the order they were made, so on locking the screen changes first and the preview closes
    // after it.
    connect(&model_.vaultLock(), &VaultLock::isUnlockedChanged, this, updateAnimated);
    // Taken before connecting, so a message already present does not count as new;
    // updateErrorBanner below still runs for it.
    seenErrorMessage_ = model_.messages().errorMessage();
    connect(&model_.messages(), &AppMessages::errorMessageChanged, this, [this] {
        if (model_.messages().errorMessage() == seenErrorMessage_) return;
        seenErrorMessage_ = model_.messages().errorMessage();
        // The unlock screen gets the message as part of its inputs, and updateScreen passes them
        // on even when the page stays the same.
        if (screen_ == ContentScreen::unlock) updateScreen();
        updateErrorBanner();
        onErrorMessageChanged();
    });
    connect(&model_.messages(), &AppMessages::transientErrorMessageChanged, this, &ContentView::updateToast);
    connect(&model_, &AppModel::clipboardContentSnapshotChanged, this, &ContentView::updateInspectorSheet);
    connect(&model_.preferences(), &AppPreferences::themeModeChanged, this, &ContentView::updateTheme);
    connect(&model_.preferences(), &AppPreferences::searchExperienceModeChanged, this, &ContentView::updateSearchRow);
    connect(&model_.vaultLock(), &VaultLock::isUnlockedChanged, this, [this] {
        // Locking closes the preview.
        if (!model_.vaultLock().isUnlocked()) setPreviewItem(std::nullopt);
    });
    if (appearance_) connect(appearance_.get(), &SystemAppearance::colorSchemeChanged, this, &ContentView::updateTheme);
    // All these changes share one full refresh of the search row, so a single action that emits
    // several of them refreshes it several times.
    for (auto signal : {&ResultsController::searchQueryChanged, &ResultsController::searchModeChanged,
                        &ResultsController::searchStateChanged, &ResultsController::appSuggestionsChanged,
                        &ResultsController::selectedAppSuggestionIndexChanged, &ResultsController::filterModeChanged,
                        &ResultsController::dedupeAdjacentEnabledChanged, &ResultsController::isShowingContextChanged,
                        &ResultsController::searchResultsChanged, &ResultsController::isLoadingRecentsChanged})
        connect(&mainResults_, signal, this, &ContentView::updateSearchRow);

    updateScreen();
    updateTheme();
    updateErrorBanner();
    updateToast();
    updateSearchRow();
}

ContentView::~ContentView() {
    // The pending task and the key filter are ended while all members are still alive.
    // keyEventHandler_ is declared after keyMonitor_ and would otherwise be destroyed first, with
    // the filter still installed.
    errorDismissTask_.cancel();
    removeKeyMonitor();
}

QWidget* ContentView::currentScreenWidget() const { return screens_->currentWidget(); }

Theme ContentView::activeTheme() const {
    // Without an appearance source the reported scheme is light; the preferences still have the
    // last word on the theme.
    const ColorScheme reported = appearance_ ? appearance_->colorScheme() : ColorScheme::light;
    return model_.preferences().activeTheme(reported);
}

void ContentView::updateTheme() {
    // A settings import sets the theme mode it already has.
    if (isThemeInstalled(this, activeTheme(), model_.preferences().preferredColorSchemeOverride())) return;
    applyTheme(this, activeTheme(), model_.preferences().preferredColorSchemeOverride());
    unlockView_->setTheme(activeTheme());
    modePickerView_->setTheme(activeTheme());
    restyleChrome();
    if (history_) history_->setTheme(activeTheme());
}

// The order of the tests is the priority. With both the walkthrough and the mode picker flagged,
// the walkthrough shows, and the picker follows once the first flag clears. Migration counts only
// while unlocked: a locked vault shows the notice or the unlock screen even if isMigrating is set.
ContentScreen ContentView::chooseScreen() const {
    if (model_.storageState().showOnboarding()) return ContentScreen::onboarding;
    if (model_.storageState().showModePicker()) return ContentScreen::modePicker;
    if (model_.vaultLock().isUnlocked())
        return model_.storageState().isMigrating() ? ContentScreen::migrationHold : ContentScreen::mainContent;
    return model_.storageState().isPasswordPromptPresented() ? ContentScreen::passwordPromptNotice
                                                             : ContentScreen::unlock;
}

QWidget* ContentView::screenPage(ContentScreen screen) const {
    switch (screen) {
        // If no view model was supplied there is no walkthrough page, and the main content stands
        // in for it while screen_ still says onboarding.
        case ContentScreen::onboarding: return onboardingPage_ ? onboardingPage_ : mainContentPage_;
        case ContentScreen::modePicker: return modePickerPage_;
        case ContentScreen::migrationHold: return migrationHoldPage_;
        case ContentScreen::mainContent: return mainContentPage_;
        case ContentScreen::passwordPromptNotice: return noticePage_;
        case ContentScreen::unlock: return unlockPage_;
    }
    return mainContentPage_;
}

void ContentView::updateScreen(ScreenChange change) {
    const ContentScreen next = chooseScreen();
    // Done even when the unlock screen is already showing, since setup, progress or a new error
    // changes its inputs without changing the screen.
    if (next == ContentScreen::unlock)
        unlockView_->setInputs(unlockViewInputs(model_.vaultLock(), model_.storageState(), model_.messages()));
    const ContentScreen previous = screen_;
    // Must come before screenPage, which would otherwise find no walkthrough and return the main
    // content.
    if (next == ContentScreen::onboarding) ensureOnboardingView();
    QWidget* page = screenPage(next);
    QWidget* leaving = screens_->currentWidget();
    screen_ = next;
    // An animation needs a different page, a visible view and a style on at least one side. From
    // the notice (none) to the unlock screen (moveBottom) it plays; a hidden window just switches.
    const bool animate = change == ScreenChange::animated && page != leaving && leaving && isVisible() &&
                         (transitionStyle(previous) != ScreenTransitionStyle::none ||
                          transitionStyle(next) != ScreenTransitionStyle::none);
    if (!animate) {
        // A change that does not animate ends one still playing.
        if (page != leaving) {
            // Reached only when the page differs, so refreshing the page already shown, such as on
            // unlock progress, leaves a running transition alone.
            transition_->finish();
            // Only the first screen left in a turn is remembered. Example: clearing the
            // walkthrough's flag switches to the unlock screen at once and keeps the walkthrough's
            // picture; setting the picker's flag in the same turn then animates from that picture.
            if (change == ScreenChange::immediate && leaving && isVisible() && !leftThisTurn_) {
                leftThisTurn_ = LeftScreen{leaving->grab(), previous};
                // A zero timer fires once control is back in the event loop, so a change in a
                // later turn starts from the page really on screen.
                QTimer::singleShot(0, this, [this] { leftThisTurn_.reset(); });
            }
        }
        screens_->setCurrentWidget(page);
        // Dropped after the new page is current, so the stack does not have to pick a replacement
        // for a removed current page.
        if (next != ContentScreen::onboarding) dropOnboardingView();
        return;
    }
    transition_->finish();
    // Taking the picture out also clears it, so another animated change in the same turn starts
    // from the page shown by this one.
    const std::optional<LeftScreen> left = std::exchange(leftThisTurn_, std::nullopt);
    const QPixmap from = left ? left->picture : leaving->grab();
    // The style must belong to the screen in the picture. In the walkthrough example it is the
    // walkthrough's fade, not the moveBottom of the unlock screen that was current in between.
    const ScreenTransitionStyle removal = transitionStyle(left ? left->screen : previous);
    screens_->setCurrentWidget(page);
    // A page that was not current may still have an old size. It is sized and laid out now so that
    // the picture grabbed below matches what appears when the transition ends.
    page->setGeometry(screens_->rect());
    if (page->layout()) page->layout()->activate();
    transition_->play(from, removal, page->grab(), transitionStyle(next));
    if (next != ContentScreen::onboarding) dropOnboardingView();
}

void ContentView::ensureOnboardingView() {
    if (onboardingPage_) return;
    // The view model belongs to the owner and outlasts this view; without one, no page is made and
    // screenPage falls back.
    OnboardingViewModel* viewModel = actions_.onboardingViewModel ? actions_.onboardingViewModel() : nullptr;
    if (!viewModel) return;
    onboardingPage_ = new OnboardingView(model_, *viewModel, activeTheme(),
                                         [this] {
                                             // A second click on a walkthrough already done does nothing.
                                             if (model_.storageState().showOnboarding()) model_.completeOnboarding();
                                         },
                                         screens_);
    // Inserting before the current page shifts its index but keeps it current, so the walkthrough
    // shows only when updateScreen selects it.
    screens_->insertWidget(0, onboardingPage_);
}

void ContentView::dropOnboardingView() {
    if (!onboardingPage_) return;
    // Gone from the screen at once; deleted later, as its own button may be
    // what ended it.
    OnboardingView* leaving = std::exchange(onboardingPage_, nullptr);
    // Events may still arrive before the deferred deletion; a disabled widget takes no clicks or
    // keys. The member is already null, so choosing the walkthrough again builds a new view.
    leaving->setEnabled(false);
    // Removal from the stack does not delete the widget or change its parent, hence the explicit
    // deletion below.
    screens_->removeWidget(leaving);
    leaving->hide();
    leaving->deleteLater();
}

bool ContentView::isSearchFieldFocused() const { return searchField_ && searchField_->isFieldFocused(); }

void ContentView::previewSelected() {
    const QList<ClipListItem>& rows = mainResults_.searchResults();
    if (rows.isEmpty()) return;
    const qsizetype index = selectedIndex_.value_or(0);
    // An index past the end is not clamped: with 5 rows, index 7 opens nothing.
    if (index < 0 || index >= rows.size()) return;
    setPreviewItem(rows[index]);
}

bool ContentView::handleKeyEvent(QKeyEvent* event) {
    // The walkthrough's keys are its own controls'.
    if (screen_ == ContentScreen::onboarding) return false;
    return keyEventHandler_ ? keyEventHandler_(event) : false;
}

void ContentView::installKeyMonitor() {
    // A show can come without a hide before it, as when a minimised window is restored; the test
    // keeps the filter from being replaced.
    if (keyMonitor_) return;
    keyMonitor_ = std::make_unique<KeyMonitor>(*this);
}

void ContentView::removeKeyMonitor() { keyMonitor_.reset(); }

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show event, not just the first, so each return of the window tries the
    // automatic unlock again.
    if (actions_.autoUnlockIfPossible) actions_.autoUnlockIfPossible();
    model_.mainWindowBecameVisible();
    installKeyMonitor();
}

void ContentView::hideEvent(QHideEvent* event) {
    removeKeyMonitor();
    QWidget::hideEvent(event);
}

QWidget* ContentView::buildPasswordPromptNotice() {
    auto* page = new QWidget(screens_);
    page->setObjectName(QStringLiteral("PasswordPromptNotice"));
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    auto* symbol = new QLabel(page);
    symbol->setObjectName(QStringLiteral("PasswordPromptNoticeSymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    // The text is looked up once, when the page is built, so another language takes a new
    // ContentView.
    auto* text = new QLabel(localized(QStringLiteral("Finish encryption setup in the popup window.")), page);
    text->setObjectName(QStringLiteral("PasswordPromptNoticeText"));
    text->setFont(textFont(TextStyle::body));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return page;
}

// Stacks the toolbar, error banner, search row and list area from top to bottom, and sets the
// members that updateSearchRow and the history code rely on.
QWidget* ContentView::buildMainContent() {
    auto* page = new QWidget(screens_);
    page->setObjectName(QStringLiteral("MainContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildToolbar());
    column->addWidget(buildErrorBanner());

    auto* searchRow = new QWidget(page);
    searchRow->setObjectName(QStringLiteral("MainSearchRow"));
    auto* searchColumn = new QVBoxLayout(searchRow);
    searchColumn->setContentsMargins(16, 8, 16, 0);
    searchColumn->setSpacing(8);
    // The field is given getters and setters in place of values. A typed query goes to the results
    // controller, whose change signal calls updateSearchRow, which makes the field read the query
    // back.
    searchField_ = new SearchFieldWithModeView(
        {
            .query = {.get = [this] { return mainResults_.searchQuery(); },
                      .set = [this](QString query) { mainResults_.setSearchQuery(query); }},
            .mode = {.get = [this] { return model_.preferences().searchExperienceMode(); },
                     .set = [this](SearchExperienceMode mode) { model_.preferences().setSearchExperienceMode(mode); }},
            .fieldIdentifier = QStringLiteral("SearchField"),
            .clearButtonIdentifier = QStringLiteral("ClearSearchButton"),
            .modeToggleIdentifier = QStringLiteral("SearchModeToggleMain"),
            .loadingIndicatorIdentifier = QStringLiteral("SearchFieldLoadingIndicator"),
            .onSubmit =
                [this] {
                    // Return first accepts a highlighted suggestion. Failing that, a focused field
                    // with a query such as "abc" does nothing more here, while an empty one opens
                    // the selected row, or the first.
                    if (mainResults_.acceptSelectedAppSuggestion()) return;
                    // With a query, Return in the field only searches.
                    if (isSearchFieldFocused() && !mainResults_.searchQuery().isEmpty()) return;
                    previewSelected();
                },
            .onSelectSuggestion = [this](int index) { mainResults_.selectAppSuggestion(index); },
            .onModeSelection =
                [this](SearchExperienceMode mode) { model_.preferences().setSearchExperienceMode(mode); },
            .uiTestMode = std::nullopt,
        },
        searchRow);
    searchColumn->addWidget(searchField_);
    // Filter mode and deduplication are kept by the results controller, but the delete switch is
    // this window's own state and so goes through the view's setter.
    filterBar_ = new SidebarFilterBar(
        {
            .filterMode = {.get = [this] { return mainResults_.filterMode(); },
                           .set = [this](ClipFilterMode mode) { mainResults_.setFilterMode(mode); }},
            .dedupeAdjacentEnabled = {.get = [this] { return mainResults_.dedupeAdjacentEnabled(); },
                                      .set = [this](bool on) { mainResults_.setDedupeAdjacentEnabled(on); }},
            .deleteUnlocked = {.get = [this] { return deleteUnlocked_; },
                               .set = [this](bool on) { setDeleteUnlocked(on); }},
            .clock = &model_.timerSource(),
        },
        searchRow);
    searchColumn->addWidget(filterBar_);
    // No pointer is kept: the row owns this view, and it is given the model's parts directly, so
    // updateSearchRow does not refresh it.
    searchColumn->addWidget(new PasteQueueView(model_.pasteQueueState(), model_.captureControl(), model_.preferences(),
                                               PasteQueuePlace::mainWindow, 0, searchRow));
    column->addWidget(searchRow);

    // The list area: the history list's slot, with the empty state and the
    // toast over it.
    auto* listHost = new QWidget(page);
    listHost->setObjectName(QStringLiteral("MainListHost"));
    auto* grid = new QGridLayout(listHost);
    grid->setContentsMargins(0, 0, 0, 0);
    historyListArea_ = new QWidget(listHost);
    historyListArea_->setObjectName(QStringLiteral("HistoryListArea"));
    grid->addWidget(historyListArea_, 0, 0);
    // Needs historyListArea_, which it fills, so the area is created first.
    buildHistory();
    emptyState_ = buildEmptyState();
    // A reparented widget goes on top of its siblings, so the empty state lies over the history
    // area. The toast host, created next, lies over both; all three share one grid cell.
    emptyState_->setParent(listHost);
    grid->addWidget(emptyState_, 0, 0, Qt::AlignCenter);
    toastHost_ = new QWidget(listHost);
    toastHost_->setObjectName(QStringLiteral("MainToastHost"));
    auto* toastRow = new QVBoxLayout(toastHost_);
    toastRow->setContentsMargins(16, 0, 16, 16);
    // Bottom alignment gives the host its own height instead of the whole cell, so it does not
    // cover the rest of the list.
    grid->addWidget(toastHost_, 0, 0, Qt::AlignBottom);
    // The list area alone has a stretch factor, so it takes the spare height.
    column->addWidget(listHost, 1);
    return page;
}

void ContentView::updateSearchRow() {
    // Lets the method be called before buildMainContent has made the field.
    if (!searchField_) return;
    searchField_->refresh();
    const SearchLoadState state = mainResults_.searchState();
    // Partial results still count as loading, so the indicator stays on after the first rows
    // appear until the search leaves both states.
    searchField_->setLoading(state == SearchLoadState::loadingFirstBatch ||
                             state == SearchLoadState::showingPartialResults);
    searchField_->setSuggestions(mainResults_.displayedAppSuggestions(), mainResults_.isShowingAppSuggestionList(),
                                 mainResults_.selectedAppSuggestionIndex());
    // The filters are hidden while the list shows a clip's context, but the bar is still refreshed
    // so that its values are current when it returns.
    filterBar_->setVisible(!mainResults_.isShowingContext());
    filterBar_->refresh();
    // Runs last because the same query, result and loading signals can also change whether the
    // list counts as empty.
    updateEmptyState();
}

}  // namespace kavra
