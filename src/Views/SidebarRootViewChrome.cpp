// The sidebar's search bar, footer and error toast.
#include "Views/SidebarRootView.h"

#include "Models/LanguageManager.h"
#include "Services/Search/RichSearchSyntax.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/SidebarViewModel.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/Components/SidebarFilterBar.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Components/TransientErrorToast.h"
#include "Views/SidebarContextBanner.h"
#include "Views/SidebarDragHandle.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavra {
namespace {

// The title row, the field row and the filter bar share this value, which keeps their edges in
// line. The column around them has zero margins, so nothing else adds to it.
constexpr int kHorizontalPadding = 16;
// Alpha of the theme background behind the search bar and the footer. restyleChrome puts it into
// both from one string, so the two bars stay alike.
constexpr double kBarOpacity = 0.85;

// Confirming in the field while an "@app" term is typed in the rich
// language belongs to the suggestion list, even when it shows nothing.
bool acceptSelectedAppSuggestion(ResultsController& results) {
    // Both conditions match the ones updateSearchBar uses to open the suggestion list. A change to
    // one side only would make Return paste while the list is open, or be swallowed while it is
    // closed.
    if (results.searchMode() != SearchExperienceMode::rich || !activeRichAppToken(results.searchQuery())) return false;
    results.acceptSelectedAppSuggestion();
    return true;
}

}  // namespace

// --- Search bar ---

QWidget* SidebarRootView::buildSearchBarArea() {
    // Created without a parent, so the caller has to place the returned widget in a layout or
    // under a parent that will own it. The member pointer stays for later updates and restyling.
    searchBarArea_ = new QWidget;
    // restyleChrome selects the widget by this name, so the two strings have to change together.
    searchBarArea_->setObjectName(QStringLiteral("SidebarSearchBarArea"));
    // Lets Qt paint the background that the style sheet gives to this plain widget.
    searchBarArea_->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(searchBarArea_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(kHorizontalPadding, 12, kHorizontalPadding, 0);
    titleLabel_ = new QLabel(localized(QStringLiteral("Kavra Clipboard")), searchBarArea_);
    titleLabel_->setFont(textFont(TextStyle::headline, QFont::DemiBold));
    titleRow->addWidget(titleLabel_);
    titleRow->addStretch(1);
    settingsButton_ = new QToolButton(searchBarArea_);
    settingsButton_->setObjectName(QStringLiteral("SidebarSettingsButton"));
    settingsButton_->setAutoRaise(true);
    // A click leaves the keyboard focus where it is, so the search field does not lose its caret.
    // The pin and close buttons in the footer do the same.
    settingsButton_->setFocusPolicy(Qt::NoFocus);
    settingsButton_->setAccessibleName(localized(QStringLiteral("Settings")));
    settingsButton_->setToolTip(localized(QStringLiteral("Open Settings")));
    kavraCursor(settingsButton_);
    connect(settingsButton_, &QToolButton::clicked, this, [this] { actions_.showSettings(); });
    titleRow->addWidget(settingsButton_);
    column->addLayout(titleRow);

    // The query is read from and written to the results controller, but the mode goes through the
    // preferences. submitSearch and updateSearchBar ask the controller for the mode, so the two
    // sources have to agree for the toggle and the suggestion list to match.
    searchField_ = new SearchFieldWithModeView(
        {
            .query = {.get = [this] { return sidebarResults_.searchQuery(); },
                      .set = [this](QString query) { sidebarResults_.setSearchQuery(query); }},
            .mode = {.get = [this] { return model_.preferences().searchExperienceMode(); },
                     .set = [this](SearchExperienceMode mode) { model_.preferences().setSearchExperienceMode(mode); }},
            .fieldIdentifier = QStringLiteral("SidebarSearchField"),
            .clearButtonIdentifier = QStringLiteral("SidebarClearSearchButton"),
            .modeToggleIdentifier = QStringLiteral("SearchModeToggleSidebar"),
            .loadingIndicatorIdentifier = QStringLiteral("SidebarSearchFieldLoadingIndicator"),
            .onSubmit = [this] { submitSearch(); },
            .onSelectSuggestion = [this](int index) { sidebarResults_.setSelectedAppSuggestionIndex(index); },
            .onModeSelection =
                [this](SearchExperienceMode mode) { model_.preferences().setSearchExperienceMode(mode); },
            .uiTestMode = std::nullopt,
        },
        searchBarArea_);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
    fieldRow->addWidget(searchField_);
    column->addLayout(fieldRow);

    // The filter mode and the dedupe switch belong to the results controller, while the delete
    // lock belongs to the view model. The accessors read them on each call, so a change made
    // elsewhere shows at the next refresh().
    filterBar_ = new SidebarFilterBar(
        {
            .filterMode = {.get = [this] { return sidebarResults_.filterMode(); },
                           .set = [this](ClipFilterMode mode) { sidebarResults_.setFilterMode(mode); }},
            .dedupeAdjacentEnabled = {.get = [this] { return sidebarResults_.dedupeAdjacentEnabled(); },
                                      .set = [this](bool on) { sidebarResults_.setDedupeAdjacentEnabled(on); }},
            .deleteUnlocked = {.get = [this] { return viewModel_->deleteUnlocked(); },
                               .set = [this](bool on) { viewModel_->setDeleteUnlocked(on); }},
            .clock = &model_.timerSource(),
        },
        searchBarArea_);
    // The bar keeps the side padding itself, and lends it to its row at
    // the narrowest widths so that no control is cut at the panel's edge.
    filterBar_->setSideInset(kHorizontalPadding);
    auto* filterRow = new QHBoxLayout;
    // The side margins stay 0 because the bar already insets itself by 16; repeating the padding
    // here would indent it by 32.
    filterRow->setContentsMargins(0, 0, 0, 8);
    filterRow->addWidget(filterBar_);
    column->addLayout(filterRow);
    return searchBarArea_;
}

// The suggestion list has the first claim on Return. When it takes the key, nothing is pasted,
// even if a row is selected.
void SidebarRootView::submitSearch() {
    if (acceptSelectedAppSuggestion(sidebarResults_)) return;
    viewModel_->pasteSelected();
}

// Copies the current state into the widgets and changes none of it. There are no null checks, so
// the search bar area and the banner must exist before the first call.
void SidebarRootView::updateSearchBar() {
    searchField_->refresh();
    const SearchLoadState state = sidebarResults_.searchState();
    // Partial results count as loading too, so the indicator stays on after the first rows appear
    // and goes off when the search leaves both states.
    searchField_->setLoading(state == SearchLoadState::loadingFirstBatch ||
                             state == SearchLoadState::showingPartialResults);
    const bool suggesting = sidebarResults_.searchMode() == SearchExperienceMode::rich &&
                            activeRichAppToken(sidebarResults_.searchQuery()).has_value();
    searchField_->setSuggestions(sidebarResults_.appSuggestions(), suggesting,
                                 sidebarResults_.selectedAppSuggestionIndex());
    // In the history around a clip the banner stands where the filters were.
    const bool context = sidebarResults_.isShowingContext();
    filterBar_->setVisible(!context);
    // Refreshed even while hidden, so the bar is already up to date when the context view closes
    // and it comes back.
    filterBar_->refresh();
    banner_->setVisible(context);
}

// --- Footer ---

QWidget* SidebarRootView::buildFooter() {
    // Returned without a parent, as the search bar area is; the caller has to place it.
    footer_ = new QWidget;
    footer_->setObjectName(QStringLiteral("SidebarFooter"));
    footer_->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    shortcutHint_ = new QLabel(footer_);
    shortcutHint_->setObjectName(QStringLiteral("SidebarShortcutHint"));
    // Left to itself, QLabel guesses the format, and a shortcut text that looked like markup would
    // be rendered as rich text.
    shortcutHint_->setTextFormat(Qt::PlainText);
    QFont hintFont = textFont(TextStyle::caption);
    // Scaled from the caption style, so a 10 point caption gives a 9 point hint. This needs a font
    // sized in points: pointSizeF() is -1 for one sized in pixels.
    hintFont.setPointSizeF(hintFont.pointSizeF() * 0.9);
    shortcutHint_->setFont(hintFont);
    row->addWidget(shortcutHint_);
    row->addStretch(1);

    pinButton_ = new QToolButton(footer_);
    pinButton_->setObjectName(QStringLiteral("SidebarPinButton"));
    pinButton_->setAutoRaise(true);
    pinButton_->setFocusPolicy(Qt::NoFocus);
    pinButton_->setIconSize(QSize(14, 14));
    kavraCursor(pinButton_);
    // The preference is flipped before the callback runs, so whoever handles autoHideModeChanged
    // reads the new value. The icon is not touched here; it follows at the next updateFooter.
    connect(pinButton_, &QToolButton::clicked, this, [this] {
        model_.preferences().setSidebarAutoHide(!model_.preferences().sidebarAutoHide());
        actions_.autoHideModeChanged();
    });
    row->addWidget(pinButton_);

    // These callbacks are taken from actions_ while the footer is being built, whereas the button
    // lambdas look theirs up on each click. The drag actions must therefore be set before
    // buildFooter runs.
    dragHandle_ = new SidebarDragHandle(
        {.begin = actions_.beginDrag, .update = actions_.updateDrag, .end = actions_.endDrag}, footer_);
    row->addWidget(dragHandle_);

    closeButton_ = new QPushButton(localized(QStringLiteral("Close")), footer_);
    closeButton_->setFlat(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setFont(textFont(TextStyle::caption));
    kavraCursor(closeButton_);
    connect(closeButton_, &QPushButton::clicked, this, [this] { actions_.hideSidebar(); });
    row->addWidget(closeButton_);
    return footer_;
}

void SidebarRootView::updateFooter() {
    // The hint label stands for the whole footer: buildFooter creates it along with the pin
    // button, so a call that comes before the footer exists does nothing.
    if (!shortcutHint_) return;
    shortcutHint_->setText(localized(QStringLiteral("Shortcut: %@"), {model_.currentShortcutDisplayString()}));
    const Theme current = theme();
    // With auto-hide on, the pin is slashed and dim; with it off, the pin is filled and in the
    // accent color. The tooltip names what a click will do, not the present state, so the slashed
    // pin offers to pin the sidebar.
    const bool autoHide = model_.preferences().sidebarAutoHide();
    const QColor pinColor = autoHide ? current.textTertiary : current.accent;
    pinButton_->setIcon(symbolIcon(autoHide ? QStringLiteral("pin.slash") : QStringLiteral("pin.fill"), pinColor, 14));
    // A QIcon does not tell which symbol or color it was drawn from, so both are kept as
    // properties that can be read back from the button.
    pinButton_->setProperty("symbolName", autoHide ? QStringLiteral("pin.slash") : QStringLiteral("pin.fill"));
    pinButton_->setProperty("tint", pinColor);
    pinButton_->setToolTip(autoHide ? localized(QStringLiteral("Pin sidebar (disable auto-hide)"))
                                    : localized(QStringLiteral("Unpin sidebar (enable auto-hide)")));
}

// --- Toast ---

void SidebarRootView::updateToast() {
    // The message is held by the model, not by the toast. The callback clears it there with
    // nullopt, so a dismissed error does not return at the next update.
    updateTransientErrorToast(
        toast_, toastHost_, model_.messages().transientErrorMessage(), QStringLiteral("SidebarTransientErrorToast"),
        [this] { model_.messages().setTransientErrorMessage(std::nullopt); }, &model_.timerSource());
}

// Needs the search bar area and the footer to be built. Icons are drawn in a fixed color, so a
// theme change has to create them again as well as replace the style sheets.
void SidebarRootView::restyleChrome() {
    const Theme current = theme();
    const QString bar = QStringLiteral("background: %1;").arg(cssColor(current.background, kBarOpacity));
    // The name selector keeps the background on the area itself; a bare declaration would pass
    // down to the child widgets and paint the translucent color again behind each of them.
    searchBarArea_->setStyleSheet(QStringLiteral("QWidget#SidebarSearchBarArea { %1 }").arg(bar));
    footer_->setStyleSheet(QStringLiteral("QWidget#SidebarFooter { %1 }").arg(bar));
    titleLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(current.textSecondary)));
    settingsButton_->setIcon(symbolIcon(QStringLiteral("gearshape.fill"), current.textSecondary, 16));
    shortcutHint_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(current.textTertiary)));
    closeButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                               "padding: 2px 4px; }")
                                    .arg(cssColor(current.textSecondary)));
    for (QWidget* divider : dividers_)
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(current.border, 0.5)));
    // The pin's color depends on the theme and on the auto-hide preference, so it is set in
    // updateFooter and must be redone here.
    updateFooter();
}

}  // namespace kavra
