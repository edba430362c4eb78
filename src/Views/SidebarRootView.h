#pragma once

#include "Platform/NotificationCenter.h"
#include "ViewModels/SidebarSelectionHost.h"
#include "ViewModels/Theme.h"
#include "Views/SidebarViewActions.h"

#include <QList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kavra {

class AppModel;
class AppModelSidebarSelectionHost;
class ResultsController;
class ScreenTransition;
enum class ScreenTransitionStyle;
class SearchFieldWithModeView;
class SidebarContextBanner;
class SidebarDragHandle;
class SidebarFilterBar;
class SidebarMigrationHoldView;
class SidebarResultsList;
class SidebarUnlockView;
class SidebarViewModel;
class SystemAppearance;
class TransientErrorToast;

// The root of the sidebar panel's content. It owns the sidebar's selection
// model (over the application model) and chooses the screen from the
// vault and migration state (unlock form, migration hold, or the unlocked
// layout: search bar, paste queue, context banner, results list, footer),
// lays the error toast over the bottom, answers the sidebar's command
// notifications while it exists, and keeps the selection and the search
// field's focus in step with the results, the vault and the focus.
//
// The search focus is the field's real focus: the field is focused when it
// is its window's focus widget (the panel is never focused by the window
// manager, so Qt's own focus events do not tell). Every focus operation
// raises a generation number; the select-all and caret-to-end retries stop
// at their next check once it moved on. Delays run on the model's timer
// source.
//
// A new root view is a new identity: the generation starts at 0 again. The
// model and the results controller outlive it. Main thread.
class SidebarRootView final : public QWidget {
    Q_OBJECT

public:
    // The panel's width bounds (the sidebar manager's preferred widths).
    static constexpr int minPreferredWidth = 360;
    static constexpr int defaultPreferredWidth = 520;
    static constexpr int maxPreferredWidth = 1024;

    // The select-all and caret-to-end retries.
    static constexpr int selectionAdjustmentAttempts = 15;
    static constexpr std::chrono::milliseconds selectionAdjustmentRetryDelay{30};
    static constexpr int requiredStableSelectionChecks = 3;

    enum class Screen { unlock, migrationHold, content };

    struct Options {
        SidebarViewActions actions;
        // None: the desktop's own.
        std::shared_ptr<SystemAppearance> appearance;
        // Pastes the selection the model holds (Return in the search field,
        // the paste commands). Empty: the model's sidebarPasteAtCursor.
        std::function<void(SidebarPasteFormat)> paste;
    };

    // `sidebarResults` is the model's sidebar results controller.
    SidebarRootView(AppModel& model, ResultsController& sidebarResults, Options options = {},
                    QWidget* parent = nullptr);
    ~SidebarRootView() override;

    QSize sizeHint() const override;

    // --- State ---

    // The selection model, made with this view.
    SidebarViewModel& viewModel() const { return *viewModel_; }
    Screen currentScreen() const;
    Theme theme() const;
    // Pinned (auto-hide off) while the panel does not capture the keyboard.
    bool isPinnedUnfocused() const;
    // The backdrop's opacity: 0.8 while pinned and unfocused, else 0.95.
    double backdropOpacity() const;
    int searchSelectionAdjustmentGeneration() const { return searchSelectionAdjustmentGeneration_; }
    // Whether the search field is the focus widget of its window.
    bool searchFocused() const { return searchFocused_; }
    // Selection checks run so far, for tests.
    int searchSelectionChecksRun() const { return searchSelectionChecksRun_; }

    // --- Search focus ---
    // Each raises the generation first, then acts on the next turn of the
    // timer source (the cancel does nothing more).

    void focusSearch();
    void focusSearchMoveToEnd();
    void unfocusSearch();
    void selectAllSearchText();
    void cancelSearchSelectionAdjustments();

    // --- Parts, for the panel and tests ---

    SearchFieldWithModeView* searchField() const { return searchField_; }
    SidebarFilterBar* filterBar() const { return filterBar_; }
    SidebarContextBanner* contextBanner() const { return banner_; }
    SidebarUnlockView* unlockView() const { return unlockView_; }
    SidebarMigrationHoldView* migrationHoldView() const { return holdView_; }
    SidebarDragHandle* dragHandle() const { return dragHandle_; }
    QToolButton* pinButton() const { return pinButton_; }
    TransientErrorToast* toast() const { return toast_; }
    // The paste queue's place in the unlocked layout, under the search bar.
    QWidget* pasteQueueSlot() const { return pasteQueueSlot_; }
    // The results list, between the banner and the footer.
    SidebarResultsList* resultsList() const { return resultsList_; }
    // The picture of a change of screen while it plays.
    ScreenTransition* screenTransition() const { return transition_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Backdrop;
    enum class SearchSelectionTarget { wholeText, caretAtEnd };

    // Screens and change handlers (SidebarRootView.cpp).
    void addChangeHandlers();
    void handleDisplayedResultsChange();
    void updateScreen();
    ScreenTransitionStyle screenTransitionStyle(const QWidget* page) const;
    void updateTheme();
    void updateBackdrop();
    QWidget* buildUnlockedContent();
    void handleUnlockedChange();
    void handleSearchFocusedChange(bool focused);

    // Command listeners (SidebarRootViewCommands.cpp), removed with the view.
    void applySelectionListeners();
    void applyNavigationListeners();
    void listen(const QString& name, NotificationCenter::ObjectCallback callback);
    void syncSimulatedSelection(const QVariant& userInfo);

    // Search bar, footer and toast (SidebarRootViewChrome.cpp).
    QWidget* buildSearchBarArea();
    QWidget* buildFooter();
    void submitSearch();
    void updateSearchBar();
    void updateFooter();
    void updateToast();
    void restyleChrome();

    // Search focus (SidebarRootViewFocus.cpp).
    QLineEdit* searchLineEdit() const;
    void queueOnNextTurn(std::function<void()> work);
    void setSearchFocused(bool focused);
    void syncSearchFocused();
    void applySelectAllSearchText(int attempts, int generation, int stableChecks);
    void collapseSearchSelectionToEnd(int attempts, int generation, int stableChecks);
    void adjustSearchSelection(SearchSelectionTarget target, int attempts, int generation, int stableChecks);
    void checkSearchSelection(SearchSelectionTarget target, int attempts, int generation, int stableChecks);

    AppModel& model_;
    ResultsController& sidebarResults_;
    SidebarViewActions actions_;
    std::shared_ptr<SystemAppearance> appearance_;

    // View state.
    std::unique_ptr<AppModelSidebarSelectionHost> selectionHost_;
    std::unique_ptr<SidebarViewModel> viewModel_;
    bool searchFocused_ = false;
    int searchSelectionAdjustmentGeneration_ = 0;
    int searchSelectionChecksRun_ = 0;
    // The displayed rows' event ids, in order, when last seen.
    QList<std::int64_t> displayedEventIds_;
    QList<NotificationCenter::Token> observers_;

    Backdrop* backdrop_ = nullptr;
    QStackedWidget* screens_ = nullptr;
    ScreenTransition* transition_ = nullptr;
    SidebarUnlockView* unlockView_ = nullptr;
    SidebarMigrationHoldView* holdView_ = nullptr;
    QWidget* unlockedContent_ = nullptr;
    QWidget* searchBarArea_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QToolButton* settingsButton_ = nullptr;
    SearchFieldWithModeView* searchField_ = nullptr;
    SidebarFilterBar* filterBar_ = nullptr;
    QWidget* pasteQueueSlot_ = nullptr;
    SidebarContextBanner* banner_ = nullptr;
    SidebarResultsList* resultsList_ = nullptr;
    QList<QWidget*> dividers_;
    QWidget* footer_ = nullptr;
    QLabel* shortcutHint_ = nullptr;
    QToolButton* pinButton_ = nullptr;
    SidebarDragHandle* dragHandle_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QWidget* toastHost_ = nullptr;
    TransientErrorToast* toast_ = nullptr;
};

}  // namespace kavra
