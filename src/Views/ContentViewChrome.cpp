// The chrome around the main content: toolbar, sheets, error banner, empty
// state and error toast.
#include "Views/ContentView.h"

#include "Models/LanguageManager.h"
#include "Services/Search/SearchQuery.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/AppModel.h"
#include "Views/Components/Animation.h"
#include "Views/Components/ClipboardContentView.h"
#include "Views/Components/HistoryContentArea.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/Motion.h"
#include "Views/Components/PreviewDetailView.h"
#include "Views/Components/ScrollingContent.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/Components/SidebarFilterBar.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/SystemColors.h"
#include "Views/Components/TextStyle.h"
#include "Views/Components/TransientErrorToast.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include <utility>

namespace kavra {
namespace {

using namespace std::chrono_literals;

// How long a banner message stays after its last change.
constexpr auto kErrorBannerLifetime = 8s;
// Both the buttons' icon size and the size their symbols are drawn at, so the two stay equal when
// it changes.
constexpr int kToolbarSymbolSize = 18;

// The button gets no icon here. restyleChrome() looks most of them up by object name and draws the
// icon in the theme's text colour, so a name changed here must change there too.
QToolButton* makeToolbarButton(QWidget* parent, const QString& objectName, const QString& title) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(title);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(kToolbarSymbolSize, kToolbarSymbolSize));
    // A click leaves the keyboard focus where it was, for example in the search field.
    button->setFocusPolicy(Qt::NoFocus);
    kavraCursor(button);
    return button;
}

// Title and description are already localized when stored here; symbol is a symbol name and is not
// translated.
struct EmptyStateContent {
    QString title;
    QString symbol;
    QString description;
};

EmptyStateContent emptyStateContent(ClipFilterMode mode) {
    switch (mode) {
        case ClipFilterMode::all:
            return {localized(QStringLiteral("No Clips")), QStringLiteral("doc.on.clipboard"),
                    localized(QStringLiteral("Copy something to get started."))};
        case ClipFilterMode::text:
            return {localized(QStringLiteral("No text clips")), QStringLiteral("doc.text"),
                    localized(QStringLiteral("Try another filter."))};
        case ClipFilterMode::images:
            return {localized(QStringLiteral("No images")), QStringLiteral("photo"),
                    localized(QStringLiteral("Try another filter."))};
    }
    // Reached only by a value that has no case above; all three strings are then empty. The switch
    // has no default, so compilers that warn about unhandled enum values can point to a newly
    // added mode.
    return {};
}

}  // namespace

// --- Toolbar ---

QWidget* ContentView::buildToolbar() {
    // Made without a parent: the caller receives it and has to place it in a widget tree, which
    // then owns it.
    toolbar_ = new QWidget;
    toolbar_->setObjectName(QStringLiteral("MainToolbar"));
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(16, 8, 16, 0);
    row->setSpacing(4);
    // The stretch comes before the buttons and takes the free width, which pushes them to the
    // trailing edge.
    row->addStretch(1);

    auto* debug = makeToolbarButton(toolbar_, QStringLiteral("DebugMenuButton"), localized(QStringLiteral("Debug")));
    debug->setPopupMode(QToolButton::InstantPopup);
    // QToolButton::setMenu() does not take ownership, so the parent is what deletes the menu with
    // the button. It also puts the menu below toolbar_, where restyleChrome() searches for it.
    auto* menu = new QMenu(debug);
    // The order of the two actions matters: restyleChrome() gives them their icons by index, 0 for
    // this one and 1 for the next.
    QAction* reveal = menu->addAction(localized(QStringLiteral("Reveal Database")));
    reveal->setObjectName(QStringLiteral("RevealDatabaseAction"));
    connect(reveal, &QAction::triggered, this, [this] { model_.revealDatabaseFolder(); });
    QAction* inspect = menu->addAction(localized(QStringLiteral("View Clipboard Content")));
    inspect->setObjectName(QStringLiteral("ViewClipboardContentButton"));
    // The pixel ratio is read when the action is triggered, not when the toolbar is built, so it
    // fits the screen the window is on by then.
    connect(inspect, &QAction::triggered, this,
            [this] { model_.captureClipboardContent(ClipboardContentView::imageBox(devicePixelRatioF())); });
    debug->setMenu(menu);
    row->addWidget(debug);

    // Kept in a member, unlike the other buttons, because its icon and tooltip change with
    // deleteUnlocked_ as well as with the theme.
    deleteActionsButton_ =
        makeToolbarButton(toolbar_, QStringLiteral("DeleteActionsToggle"), localized(QStringLiteral("Delete Actions")));
    connect(deleteActionsButton_, &QToolButton::clicked, this, [this] { setDeleteUnlocked(!deleteUnlocked_); });
    row->addWidget(deleteActionsButton_);

    auto* onboarding =
        makeToolbarButton(toolbar_, QStringLiteral("OnboardingButton"), localized(QStringLiteral("Onboarding")));
    onboarding->setToolTip(localized(QStringLiteral("Reopen onboarding")));
    onboarding->setAccessibleName(localized(QStringLiteral("Onboarding")));
    connect(onboarding, &QToolButton::clicked, this, [this] { model_.reopenOnboarding(); });
    row->addWidget(onboarding);

    auto* settings =
        makeToolbarButton(toolbar_, QStringLiteral("SettingsButton"), localized(QStringLiteral("Settings")));
    settings->setToolTip(localized(QStringLiteral("Open Settings")));
    settings->setAccessibleName(localized(QStringLiteral("Settings")));
    connect(settings, &QToolButton::clicked, this, [this] {
        if (actions_.showSettings) actions_.showSettings(SettingsTab::general);
    });
    row->addWidget(settings);
    return toolbar_;
}

// Can be called before the history or the filter bar exists. The value is not lost then:
// buildHistory() passes deleteUnlocked_ on to the list it creates. The field is written first
// because updateDeleteActionsButton() reads it.
void ContentView::setDeleteUnlocked(bool value) {
    deleteUnlocked_ = value;
    if (history_) history_->setDeleteUnlocked(value);
    updateDeleteActionsButton();
    if (filterBar_) filterBar_->refresh();
}

void ContentView::updateDeleteActionsButton() {
    if (!deleteActionsButton_) return;
    const Theme& theme = themeOf(this);
    // The icon shows the present state, the tooltip what the next click does: unlocked gives the
    // filled trash with "Hide delete actions", locked the slashed one with "Show delete actions".
    deleteActionsButton_->setIcon(
        symbolIcon(deleteUnlocked_ ? QStringLiteral("trash.circle.fill") : QStringLiteral("trash.slash.circle"),
                   theme.textPrimary, kToolbarSymbolSize));
    deleteActionsButton_->setToolTip(deleteUnlocked_ ? localized(QStringLiteral("Hide delete actions"))
                                                     : localized(QStringLiteral("Show delete actions")));
}

// Icons, pixmaps and style sheets here carry fixed colours, so they have to be made again when the
// theme changes. The toolbar, notice page and error banner must exist before this is called, as
// they are used without a null check; the delete button and the empty state check for themselves.
void ContentView::restyleChrome() {
    const Theme& theme = themeOf(this);
    const auto icon = [&](const char* objectName, const QString& symbol) {
        if (auto* button = toolbar_->findChild<QToolButton*>(QString::fromLatin1(objectName)))
            button->setIcon(symbolIcon(symbol, theme.textPrimary, kToolbarSymbolSize));
    };
    icon("DebugMenuButton", QStringLiteral("hammer"));
    icon("OnboardingButton", QStringLiteral("book.closed"));
    icon("SettingsButton", QStringLiteral("gearshape.fill"));
    if (auto* menu = toolbar_->findChild<QMenu*>()) {
        const QList<QAction*> actions = menu->actions();
        // Relies on the order in which buildToolbar() adds the actions, and on there being at
        // least two.
        actions[0]->setIcon(symbolIcon(QStringLiteral("folder"), theme.textPrimary, 16));
        actions[1]->setIcon(symbolIcon(QStringLiteral("doc.text.magnifyingglass"), theme.textPrimary, 16));
    }
    updateDeleteActionsButton();

    if (auto* symbol = noticePage_->findChild<QLabel*>(QStringLiteral("PasswordPromptNoticeSymbol")))
        symbol->setPixmap(symbolPixmap(QStringLiteral("lock.fill"), theme.textSecondary, 34, devicePixelRatioF()));
    if (auto* text = noticePage_->findChild<QLabel*>(QStringLiteral("PasswordPromptNoticeText")))
        text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));

    // The fill is red at 0.1 opacity, so the text really lies on that red mixed into the theme's
    // background. The ink is chosen against this mix, not against the pure red.
    errorBanner_->setStyleSheet(QStringLiteral("QFrame#MainErrorBanner { background: %1; border-radius: 8px; } "
                                               "QLabel { color: %2; }")
                                    .arg(cssColor(kSystemRed, 0.1),
                                         cssColor(readableInk(kSystemRed, blended(kSystemRed, 0.1, theme.background)))));
    if (auto* symbol = errorBanner_->findChild<QLabel*>(QStringLiteral("MainErrorBannerSymbol")))
        symbol->setPixmap(
            symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), kSystemRed, 14, devicePixelRatioF()));
    if (auto* close = errorBanner_->findChild<QToolButton*>(QStringLiteral("MainErrorBannerClose")))
        close->setIcon(symbolIcon(QStringLiteral("xmark"), kSystemRed, 12));
    updateEmptyState();
}

// --- Sheets ---

PreviewDetailView* ContentView::previewSheet() const { return previewSheet_; }

ClipboardContentView* ContentView::inspectorSheet() const { return inspectorSheet_; }

// Three outcomes: no item closes the sheet, an item of the clip already shown is handed to the
// open sheet, and one of another clip replaces the sheet. With clip A open, setting clip B hides
// A's sheet and builds a new one, while setting A again keeps the window.
void ContentView::setPreviewItem(std::optional<ClipListItem> item) {
    previewItem_ = std::move(item);
    // The item is stored before the signal because the listener in buildHistory() compares it with
    // the navigation's own. The listeners on both sides act only on a difference, which keeps them
    // from calling each other forever.
    emit previewItemChanged();
    if (previewSheet_ && (!previewItem_ || previewSheet_->eventId() != previewItem_->id)) {
        // The member is emptied before the sheet is hidden, so the closing callback below returns
        // early should it run during this. deleteLater() lets a sheet that is still on the call
        // stack finish first.
        PreviewDetailView* sheet = std::exchange(previewSheet_, nullptr);
        sheet->hide();
        sheet->deleteLater();
    }
    if (!previewItem_) return;
    // The fully loaded item of the same clip goes to the open sheet.
    if (previewSheet_) {
        previewSheet_->setItem(*previewItem_);
        return;
    }
    previewSheet_ = new PreviewDetailView(
        model_, *previewItem_, PreviewPresentationOrigin::main, false,
        [this] {
            // Closed by its own means: the item goes too.
            if (!previewSheet_) return;
            PreviewDetailView* sheet = std::exchange(previewSheet_, nullptr);
            sheet->hide();
            sheet->deleteLater();
            // Emptied before the signal: otherwise the listener would still find the same clip on
            // both sides, and the navigation would keep the preview that was just closed.
            previewItem_.reset();
            emit previewItemChanged();
        },
        this);
    previewSheet_->setWorkspace(workspace_);
    // Flags and modality are set before show(), since changing the flags of a visible widget hides
    // it. Window modality blocks the parent window only, not the whole application.
    previewSheet_->setWindowFlags(Qt::Sheet | Qt::Dialog);
    previewSheet_->setWindowModality(Qt::WindowModal);
    // The same title as the preview window the sidebar opens.
    previewSheet_->setWindowTitle(localized(QStringLiteral("Preview")));
    applyTheme(previewSheet_, activeTheme());
    // Works from the sheet's current size, so it comes after the content and theme are in place,
    // and before show() so the sheet does not jump.
    placeSheetOnScreen(*previewSheet_);
    previewSheet_->show();
}

void ContentView::placeSheetOnScreen(QWidget& sheet) const {
    // Centred over the main window, yet whole on its screen: a sheet most of
    // the screen high over a window placed low would hang below the edge.
    const QWidget* over = window();
    QScreen* screen = over->screen();
    // Without a screen there is nothing to fit into, and the sheet's position is left as it is.
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame is not known before the sheet is shown.
    const QSize outer = sheet.size() + windowFrameAllowance;
    QRect frame(QPoint(0, 0), outer);
    frame.moveCenter(over->frameGeometry().center());
    // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1920 a sheet 800
    // wide may start at 1120 at most, so a left edge of 1500 becomes 1120. For a sheet wider than
    // the area the inner max() raises the upper bound to area.left(); std::clamp is undefined when
    // its bounds are reversed.
    const int left = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    // The same for the height: a sheet taller than the area starts at its top, so the title bar
    // stays reachable and the overflow is at the bottom.
    const int top = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    sheet.move(left, top);
}

// Brings the sheet in line with the model's snapshot: no snapshot closes it, and a present one
// opens a new sheet, replacing one that is already open.
void ContentView::updateInspectorSheet() {
    const auto& snapshot = model_.clipboardContentSnapshot();
    if (inspectorSheet_ && !snapshot) {
        ClipboardContentView* sheet = inspectorSheet_;
        // Emptied before close(), so that the closing callback finds no sheet and returns instead
        // of clearing the snapshot again.
        inspectorSheet_ = nullptr;
        sheet->close();
        sheet->deleteLater();
    }
    if (!snapshot) return;
    if (inspectorSheet_) inspectorSheet_->deleteLater();
    inspectorSheet_ = new ClipboardContentView(
        *snapshot,
        [this] {
            if (!inspectorSheet_) return;
            inspectorSheet_->deleteLater();
            inspectorSheet_ = nullptr;
            // Comes after the member is emptied: an update that follows from this change then
            // finds neither sheet nor snapshot and has nothing to do.
            model_.setClipboardContentSnapshot(std::nullopt);
        },
        model_, this);
    applyTheme(inspectorSheet_, activeTheme());
    inspectorSheet_->open();
}

// --- Error banner ---

QWidget* ContentView::buildErrorBanner() {
    // Two nested widgets: the inset holds the outer margins, the frame inside it the coloured
    // background. errorBanner_ points to the frame, and updateErrorBanner() reaches the inset as
    // its parent, so the margins appear and vanish with the banner. A widget put between the two
    // would break that.
    auto* inset = new QWidget;
    inset->setObjectName(QStringLiteral("MainErrorBannerInset"));
    auto* insetRow = new QHBoxLayout(inset);
    insetRow->setContentsMargins(16, 8, 16, 0);
    auto* banner = new QFrame(inset);
    banner->setObjectName(QStringLiteral("MainErrorBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 8, 10, 8);
    auto* symbol = new QLabel(banner);
    symbol->setObjectName(QStringLiteral("MainErrorBannerSymbol"));
    row->addWidget(symbol);
    errorBannerText_ = new QLabel(banner);
    errorBannerText_->setObjectName(QStringLiteral("MainErrorBannerText"));
    // Messages are shown literally; with the default format, text that looks like markup would be
    // rendered as rich text.
    errorBannerText_->setTextFormat(Qt::PlainText);
    errorBannerText_->setWordWrap(true);
    row->addWidget(errorBannerText_, 1);
    auto* close = new QToolButton(banner);
    close->setObjectName(QStringLiteral("MainErrorBannerClose"));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setAccessibleName(localized(QStringLiteral("Close")));
    kavraCursor(close);
    // Clears the message in the model rather than hiding the banner. bannerClearedByTime_ is false
    // here, so the update hides it without the leaving motion.
    connect(close, &QToolButton::clicked, this, [this] { model_.messages().setErrorMessage(std::nullopt); });
    row->addWidget(close);
    insetRow->addWidget(banner);
    errorBanner_ = banner;
    return inset;
}

void ContentView::updateErrorBanner() {
    const auto& message = model_.messages().errorMessage();
    QWidget* inset = errorBanner_->parentWidget();
    // Only a message cleared by the timer leaves with a motion, and only if the banner can be
    // seen; other changes take effect at once below.
    if (!message && bannerClearedByTime_ && inset->isVisible()) {
        // The text stays while the banner leaves; the message is gone at once.
        bannerMotion_->play(inset, motion::standard(), 1.0, 0.0, [inset](double progress) {
            // Progress runs from 1 to 0 while the inset moves up by its own height: at 0.4 an
            // inset 50 high is offset by -30.
            applyMotion(inset, progress, QPointF(0.0, -inset->height() * (1.0 - progress)), 1.0);
            if (progress > 0.0) return;
            inset->hide();
            // Undoes the motion once the inset is hidden, so that it next appears in place and
            // fully opaque.
            applyMotion(inset, 1.0, {}, 1.0);
        });
        return;
    }
    // A leaving motion may still be running when a new message arrives; left alone, its last step
    // would hide the new banner.
    bannerMotion_->stop(inset);
    applyMotion(inset, 1.0, {}, 1.0);
    errorBannerText_->setText(message.value_or(QString()));
    // A message that is present but empty still shows the banner, with its symbol and close button
    // and no text.
    errorBannerText_->setVisible(message && !message->isEmpty());
    errorBanner_->parentWidget()->setVisible(message.has_value());
}

void ContentView::onErrorMessageChanged() {
    // Only changes made while the history is shown start the clearing.
    if (screen_ != ContentScreen::mainContent) return;
    // Each change drops the earlier timer, so a new message gets its full eight seconds, and a
    // lasting one is not cleared by its predecessor's timer.
    errorDismissTask_.cancel();
    const auto& message = model_.messages().errorMessage();
    if (!message || message->isEmpty() || model_.messages().errorMessageIsLasting()) return;
    // Copied because the callback runs seconds later, when the model may hold another message.
    const QString captured = *message;
    errorDismissTask_ = model_.timerSource().singleShot(kErrorBannerLifetime, this, [this, captured] {
        // While another screen is shown, a change returns above without cancelling the timer, so
        // the text is compared before it is cleared.
        if (model_.messages().errorMessage() != captured) return;
        // The flag is up only during the setter, so updateErrorBanner() has to run inside that
        // call to see it; through a queued connection it would find false and skip the motion.
        bannerClearedByTime_ = true;
        model_.messages().setErrorMessage(std::nullopt);
        bannerClearedByTime_ = false;
    });
}

// --- Empty state ---

QWidget* ContentView::buildEmptyState() {
    auto* state = new QWidget;
    state->setObjectName(QStringLiteral("MainEmptyState"));
    // Clicks and wheel turns pass through the labels to whatever lies beneath.
    state->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(state);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignCenter);
    // updateEmptyState() finds the labels by these names and uses them without a null check, so
    // the names must match there.
    for (const char* name : {"MainEmptyStateSymbol", "MainEmptyStateTitle", "MainEmptyStateDescription"}) {
        auto* label = new QLabel(state);
        label->setObjectName(QString::fromLatin1(name));
        // The title can contain the typed query, which must appear literally even if it looks like
        // markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    return state;
}

// A query of blanks alone counts as no query here.
QString ContentView::trimmedMainSearchQuery() const { return mainResults_.searchQuery().trimmed(); }

// The order of the checks matters. Rows, the short query hint and the context view each rule the
// empty state out; a failure is then tested before the query, because a failed search never
// reaches the complete state and would otherwise show nothing.
bool ContentView::shouldShowMainEmptyState() const {
    if (!mainResults_.searchResults().isEmpty()) return false;
    const SearchQueryPlan plan = buildSearchQueryPlan(mainResults_.searchQuery(), mainResults_.searchMode());
    if (plan.shouldShowShortQueryHint) return false;
    if (mainResults_.isShowingContext()) return false;
    // A failed read takes the empty state's place (updateEmptyState says which).
    if (mainResults_.searchState() == SearchLoadState::failed) return true;
    // A query that could not run yet (an "@" with no name, its suggestions
    // open) found nothing because nothing was searched.
    if (!trimmedMainSearchQuery().isEmpty())
        return plan.meetsExecutionRequirement && mainResults_.searchState() == SearchLoadState::complete;
    // Without a query, an empty list means no clips only once neither load is running.
    return !mainResults_.isLoadingRecents() && !mainResults_.isLoadingFirstBatch();
}

void ContentView::updateEmptyState() {
    if (!emptyState_) return;
    // The history reloading under the empty history it showed (a copy, a
    // filter): the empty state stays until the rows come, and goes in the
    // same paint as the list's. Hidden at once, it cost the compositor a frame
    // of its own before the row's at every first copy.
    if (emptyStateShowsHistory_ && emptyState_->isVisible() && mainResults_.isLoadingRecents() &&
        mainResults_.searchResults().isEmpty() && trimmedMainSearchQuery().isEmpty() &&
        !mainResults_.isShowingContext())
        return;
    // Set again only in the last branch, so a failure or "No results" text is never held over a
    // reload by the early return above.
    emptyStateShowsHistory_ = false;
    const bool show = shouldShowMainEmptyState();
    emptyState_->setVisible(show);
    if (!show) return;
    const Theme& theme = themeOf(this);
    auto* symbol = emptyState_->findChild<QLabel*>(QStringLiteral("MainEmptyStateSymbol"));
    auto* title = emptyState_->findChild<QLabel*>(QStringLiteral("MainEmptyStateTitle"));
    auto* description = emptyState_->findChild<QLabel*>(QStringLiteral("MainEmptyStateDescription"));
    const QString color = QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary));
    for (QLabel* label : {title, description}) label->setStyleSheet(color);
    // Tested before the query, so a failed search is reported as a failure and not as "No
    // results".
    if (mainResults_.searchState() == SearchLoadState::failed) {
        const QString failureSymbol = QStringLiteral("exclamationmark.triangle");
        // Records which symbol is shown, as the pixmap does not carry its name.
        symbol->setProperty("symbolName", failureSymbol);
        symbol->setPixmap(symbolPixmap(failureSymbol, theme.textSecondary, 48, devicePixelRatioF()));
        // The three labels are shared by all branches, so each branch sets their visibility again;
        // the query branch may have hidden this one.
        symbol->show();
        title->setFont(textFont(TextStyle::title2));
        title->setText(localized(QStringLiteral("Could not load clips")));
        description->setFont(textFont(TextStyle::body));
        description->setText(mainResults_.loadFailure().value_or(QString()));
        description->setWordWrap(true);
        description->show();
        return;
    }
    const QString query = trimmedMainSearchQuery();
    if (!query.isEmpty()) {
        // For a query the title stands alone: "foo" gives No results for "foo", in the smaller
        // body font.
        symbol->hide();
        description->hide();
        symbol->setProperty("symbolName", QString());
        title->setFont(textFont(TextStyle::body));
        title->setText(localized(QStringLiteral("No results for \"%@\""), {query}));
        return;
    }
    // Marks the one state that may stay up while the history reloads.
    emptyStateShowsHistory_ = true;
    const EmptyStateContent content = emptyStateContent(mainResults_.filterMode());
    symbol->setProperty("symbolName", content.symbol);
    symbol->setPixmap(symbolPixmap(content.symbol, theme.textSecondary, 48, devicePixelRatioF()));
    symbol->show();
    title->setFont(textFont(TextStyle::title2));
    title->setText(content.title);
    description->setFont(textFont(TextStyle::body));
    description->setText(content.description);
    description->show();
}

// --- Toast ---

void ContentView::updateToast() {
    // The callback empties the message in the model, which stays the source of what the toast
    // shows.
    updateTransientErrorToast(
        toast_, toastHost_, model_.messages().transientErrorMessage(), QStringLiteral("MainTransientErrorToast"),
        [this] { model_.messages().setTransientErrorMessage(std::nullopt); }, &model_.timerSource());
}

}  // namespace kavra
