#pragma once

#include "Models/ClipModels.h"
#include "Models/SettingsTab.h"
#include "Platform/TimerSource.h"
#include "ViewModels/Theme.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QKeyEvent;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kavra {

class Animator;
class AppModel;
class ModePickerView;
class OnboardingView;
class OnboardingViewModel;
class UnlockView;
class ClipboardContentView;
class HistoryContentArea;
class HistoryKeyFilter;
class PreviewDetailView;
class ResultsController;
class ScreenTransition;
class SearchFieldWithModeView;
class SidebarFilterBar;
class SystemAppearance;
class TransientErrorToast;
class Workspace;

// The model's lock, unlock and storage-mode operations the screens call; one
// left empty calls the model's operation of that name (the biometric one
// reauthenticateWithBiometrics).
struct ContentScreenActions {
    std::function<void()> switchToEncryptedMode;
    std::function<void()> switchToPlainMode;
    std::function<void(const QString&)> initializeVault;
    std::function<void(const QString&)> unlockWithPassword;
    std::function<void()> attemptBiometricUnlock;
    std::function<void()> resetEverything;
    std::function<void()> autoUnlockIfPossible;
    // The walkthrough's view model, which the window keeps while the
    // walkthrough shows (the view is rebuilt at a language change and the step
    // must survive).
    std::function<OnboardingViewModel*()> onboardingViewModel;
    // The settings window on `tab` (none: the tab last selected), without
    // activating the application. The shell's; empty: nothing opens.
    std::function<void(std::optional<SettingsTab> tab)> showSettings;
};

// The six screens of the main window, in the order they are chosen.
enum class ContentScreen { onboarding, modePicker, migrationHold, mainContent, passwordPromptNotice, unlock };

// Whether a change of screen plays its transition.
enum class ScreenChange { immediate, animated };

// The root view of the main window: from the model's lock and mode state it
// shows one of six screens, draws them with the active theme, and keeps the
// window-local view state (preview, delete actions, keyboard selection) that
// the list, the keyboard handling and the chrome share. The search focus is
// the search field's real focus. Around the history it puts the toolbar, the
// error banner, the sheets, the empty state and the error toast.
//
// A new ContentView is a new identity: every piece of view state starts
// afresh. The model, the results controller and the appearance outlive it.
// Main thread.
class ContentView final : public QWidget {
    Q_OBJECT

public:
    ContentView(AppModel& model, ResultsController& mainResults, std::shared_ptr<SystemAppearance> appearance,
                ContentScreenActions actions = {}, QWidget* parent = nullptr);
    ~ContentView() override;

    // --- Screens ---

    ContentScreen currentScreen() const { return screen_; }
    QWidget* currentScreenWidget() const;
    // The theme drawn now (the model's choice for the reported scheme).
    Theme activeTheme() const;
    // The change of screen playing over the screens. Only changes of the
    // mode picker's or the lock's flag animate, and only while shown: the
    // leaving screen goes and the new one comes each by its own transition
    // (fades for onboarding, mode picker and migration hold; the history
    // from the trailing edge; the unlock screen from the bottom; the notice
    // at once). The new screen is current at once; the transition only
    // draws over it. The model sets its flags one after another: an animated
    // change right after a change at once, in the same turn of the event
    // loop, starts from the screen the first one left (the walkthrough's end
    // fades into the picker, not from a screen never drawn between them).
    ScreenTransition& screenTransition() const { return *transition_; }

    // --- View state ---

    const std::optional<ClipListItem>& previewItem() const { return previewItem_; }
    // Presents the preview sheet for an item; none closes it.
    void setPreviewItem(std::optional<ClipListItem> item);
    // Where the preview sheet of a file clip reveals and opens; none: nowhere.
    void setWorkspace(std::shared_ptr<Workspace> workspace) { workspace_ = std::move(workspace); }
    bool deleteUnlocked() const { return deleteUnlocked_; }
    void setDeleteUnlocked(bool value);
    const std::optional<qsizetype>& selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(std::optional<qsizetype> index) { selectedIndex_ = index; }
    bool contextEdgeLoadArmed() const { return contextEdgeLoadArmed_; }
    void setContextEdgeLoadArmed(bool value) { contextEdgeLoadArmed_ = value; }
    bool isSearchFieldFocused() const;

    // Opens the preview of the selected row, or of the first row when none is
    // selected; nothing when the list is empty.
    void previewSelected();

    // --- Parts for the list and the keyboard handling ---

    SearchFieldWithModeView* searchField() const { return searchField_; }
    SidebarFilterBar* filterBar() const { return filterBar_; }
    // The slot the history list fills; empty until the list lands.
    QWidget* historyListArea() const { return historyListArea_; }
    // The open sheets, or null.
    PreviewDetailView* previewSheet() const;
    ClipboardContentView* inspectorSheet() const;

    // --- Key monitor ---

    // Whether the application-wide key-down filter is installed (from show to hide).
    bool isKeyMonitorInstalled() const { return keyMonitor_ != nullptr; }
    // What the key monitor passes each key-down to; true swallows the key.
    // Without a handler every key goes through.
    bool handleKeyEvent(QKeyEvent* event);
    void setKeyEventHandler(std::function<bool(QKeyEvent*)> handler) { keyEventHandler_ = std::move(handler); }

    // --- Messages and empty state ---

    bool shouldShowMainEmptyState() const;

    // --- History list (ContentViewHistory.cpp) ---

    // The list area's content: the list, its navigation and notices.
    HistoryContentArea* historyContent() const { return history_; }

signals:
    // The preview item was set or cleared (the sheet closing included).
    void previewItemChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class KeyMonitor;

    // Screens (ContentView.cpp).
    ContentScreen chooseScreen() const;
    void updateScreen(ScreenChange change = ScreenChange::immediate);
    QWidget* screenPage(ContentScreen screen) const;
    void updateTheme();
    void installKeyMonitor();
    void removeKeyMonitor();
    QWidget* buildMainContent();
    QWidget* buildPasswordPromptNotice();
    // The walkthrough exists only while its screen is chosen.
    void ensureOnboardingView();
    void dropOnboardingView();

    // Chrome (ContentViewChrome.cpp).
    QWidget* buildToolbar();
    QWidget* buildErrorBanner();
    QWidget* buildEmptyState();
    void updateDeleteActionsButton();
    void updateErrorBanner();
    void onErrorMessageChanged();
    void updateEmptyState();
    void updateToast();
    void updateInspectorSheet();
    void placeSheetOnScreen(QWidget& sheet) const;
    void updateSearchRow();
    void restyleChrome();
    QString trimmedMainSearchQuery() const;

    // History list (ContentViewHistory.cpp): fills the list area and keeps
    // the navigation's selection, preview and focus in step with the view.
    void buildHistory();

    AppModel& model_;
    ResultsController& mainResults_;
    std::shared_ptr<SystemAppearance> appearance_;
    ContentScreenActions actions_;

    // View state.
    std::optional<ClipListItem> previewItem_;
    bool deleteUnlocked_ = false;
    std::optional<qsizetype> selectedIndex_;
    std::unique_ptr<KeyMonitor> keyMonitor_;
    bool contextEdgeLoadArmed_ = false;
    TimerHandle errorDismissTask_;
    // The banner message last seen, so that setting the same text again is no change.
    std::optional<QString> seenErrorMessage_;
    // Set while the eight seconds' clearing removes the banner: that removal
    // moves it out to the top edge as it fades; others are at once.
    bool bannerClearedByTime_ = false;
    std::unique_ptr<Animator> bannerMotion_;
    std::function<bool(QKeyEvent*)> keyEventHandler_;

    // Screens.
    ContentScreen screen_ = ContentScreen::mainContent;
    // The screen a change at once left in this turn of the event loop.
    struct LeftScreen {
        QPixmap picture;
        ContentScreen screen;
    };
    std::optional<LeftScreen> leftThisTurn_;
    QStackedWidget* screens_ = nullptr;
    OnboardingView* onboardingPage_ = nullptr;
    QWidget* modePickerPage_ = nullptr;
    QWidget* migrationHoldPage_ = nullptr;
    QWidget* mainContentPage_ = nullptr;
    QWidget* noticePage_ = nullptr;
    QWidget* unlockPage_ = nullptr;
    ModePickerView* modePickerView_ = nullptr;
    UnlockView* unlockView_ = nullptr;
    ScreenTransition* transition_ = nullptr;

    // Main content.
    QWidget* toolbar_ = nullptr;
    QToolButton* deleteActionsButton_ = nullptr;
    QWidget* errorBanner_ = nullptr;
    QLabel* errorBannerText_ = nullptr;
    SearchFieldWithModeView* searchField_ = nullptr;
    SidebarFilterBar* filterBar_ = nullptr;
    QWidget* historyListArea_ = nullptr;
    QWidget* emptyState_ = nullptr;
    // It shows the empty history (no query, no failure).
    bool emptyStateShowsHistory_ = false;
    TransientErrorToast* toast_ = nullptr;
    QWidget* toastHost_ = nullptr;
    QPointer<PreviewDetailView> previewSheet_;
    std::shared_ptr<Workspace> workspace_;
    QPointer<ClipboardContentView> inspectorSheet_;

    // History list.
    HistoryContentArea* history_ = nullptr;
    std::unique_ptr<HistoryKeyFilter> historyKeys_;
};

}  // namespace kavra
