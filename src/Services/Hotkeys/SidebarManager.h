#pragma once

#include "Platform/AccessibilityPermission.h"
#include "Platform/KeyCapture.h"
#include "Platform/KeystrokeSynthesizer.h"
#include "Platform/Pasteboard.h"
#include "Platform/PointerPressMonitor.h"
#include "Platform/TimerSource.h"
#include "Platform/Workspace.h"
#include "Services/Hotkeys/SidebarModelPorts.h"
#include "Services/Hotkeys/SidebarPanel.h"
#include "Services/Hotkeys/SidebarPasting.h"
#include "Services/Hotkeys/SidebarPlacement.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class UserDefaults;

// What the sidebar manager works with, handed in once by the entry (tests
// hand in fakes). Every member may be left empty: no factory means no panel
// (so nothing is ever shown), no workspace no previous application, no key
// capture and no trust the focused-panel path, no screens list the
// QGuiApplication screens, no mouse position QCursor::pos().
struct SidebarEnvironment {
    // Makes the panel and its content (the sidebar's root view) on the first show.
    std::function<std::unique_ptr<SidebarPanel>()> panelFactory;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<KeyCapture> keyCapture;
    std::shared_ptr<AccessibilityPermission> accessibility;
    std::function<QList<SidebarScreen>()> screens;
    std::function<QPoint()> mousePosition;
    // Shows the one-button permission alert (title, text); non-blocking.
    std::function<void(const QString& title, const QString& text)> showAccessibilityAlert;
    // The paste: its change count proves the clip is still there; the
    // synthesizer posts Ctrl+V. None: every automatic paste is unavailable.
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<KeystrokeSynthesizer> keystrokes;
    // The clipboard's text now, for Ctrl+V into the search; none: empty.
    std::function<QString()> pasteboardText;
    // Button presses anywhere on the desktop (auto-hide, pinned focus); none:
    // only presses in the panel are seen.
    std::shared_ptr<PointerPressMonitor> pointerPresses;
    // Says a message on the desktop, where the hidden sidebar cannot show
    // it (a desktop notification); none: the toast alone.
    std::function<void(const QString& message)> notifyDesktop;
};

// How key presses reach the sidebar now.
enum class SidebarKeyCaptureState {
    none,
    grab,                 // the keyboard grab: the active window keeps the focus
    focusedPanelMonitor,  // the panel took the focus and reads its own keys
    ownWindowMonitor,     // another window of ours is active: the keys reach it, the router sees them first
};

// Where the desktop's keyboard focus went.
enum class ApplicationFocus {
    elsewhere,  // another application's window, or none
    ownWindow,  // a window of ours other than the panel (the preview, opened for typing)
};

// The process-wide owner of the floating sidebar: shows and hides the panel
// with short fades, remembers the application that was in front (where a
// paste goes back to), places the panel on a screen edge, takes the keyboard
// while the sidebar is keyboard-active, and resets the sidebar's list at
// every show and releases it at every hide. Every delayed step carries the
// token of its show or hide and does nothing once another began.
// Main thread; not copyable.
class SidebarManager final : public QObject, public SidebarPasting {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds fadeInDuration{180};
    static constexpr std::chrono::milliseconds fadeOutDuration{140};
    static constexpr std::chrono::milliseconds layoutDelay{20};
    static constexpr std::chrono::milliseconds ensureKeyInterval{50};
    static constexpr int ensureKeyAttempts = 40;
    // A pinned sidebar lets the keyboard go after this long without a key.
    static constexpr std::chrono::seconds pinnedCaptureIdleLimit{60};

    // The router's answer for a key; the default is handleKey.
    using KeyRouter = std::function<KeyDisposition(const SidebarKeyEvent&)>;

    static SidebarManager& shared();

    // Reads the layout preferences of `defaults` (none: the standard domain,
    // which must then outlive the manager).
    explicit SidebarManager(UserDefaults* defaults = nullptr, QObject* parent = nullptr);
    ~SidebarManager() override;

    // The entry's set-up: keeps the model's pieces (used only while their
    // owner lives) and the desktop services, and follows "LanguageDidChange".
    // A later call replaces both and rebuilds an existing panel's content.
    void configure(SidebarModelPorts model, SidebarEnvironment environment);
    // Replaces the key router.
    void setKeyRouter(KeyRouter router);

    bool hasPanel() const { return panel_ != nullptr; }
    // The panel exists and is mapped (fading out counts).
    bool isVisible() const;
    bool keyboardActive() const { return keyboardActive_; }
    SidebarKeyCaptureState keyCaptureState() const { return captureState_; }
    // The application that was in front at the last show (never ours).
    const std::optional<RunningApplication>& previousApp() const { return previousApp_; }
    // The panel, once made; for the views and tests.
    SidebarPanel* panel() const { return panel_.get(); }

    // The next show was asked for by the global hot key.
    bool nextShowRequestedByHotkey = false;

    // Makes the panel and its content ahead of the first show (the entry
    // calls it at idle after start-up), so that the first showing maps as
    // quickly as the later ones. Nothing when it exists or cannot be made.
    void preparePanel();
    // Shows the panel, or brings a visible one up to date again.
    void showSidebar();
    // Hides the panel; `completion` runs when it is gone (at once when it was
    // not shown), never when a newer show or hide superseded this one.
    enum class HideAnimation { animated, immediately };
    enum class PendingPaste { cancel, preserve };
    void hideSidebar(HideAnimation animation = HideAnimation::animated,
                     PendingPaste pendingPaste = PendingPaste::cancel, std::function<void()> completion = {});
    void toggleSidebar();
    // As the hot key's press; `activationToken`, the one the desktop gave
    // with it (a portal's press, a launch), goes to the panel's show.
    void toggleSidebarFromHotkey(const QString& activationToken = {});
    // The display language changed: rebuilds the panel's content.
    void handleLanguageChange();
    // The keyboard focus moved (configure() follows Qt's focus window). While
    // one of our own windows is active the grab is let go: the keys reach
    // that window natively and the router sees them first through the local
    // monitor; a grab would replay them with a release and a new grab, each
    // of which takes the window's focus away. Back to the grab when the focus
    // leaves the application while the sidebar still takes keys.
    void handleApplicationFocusChange(ApplicationFocus focus);

    // --- Automatic paste (SidebarManagerPaste.cpp) ---
    std::optional<RunningApplication> capturePasteDestination() const override;
    // Checks the destination, hides the panel at once (keeping the pending
    // paste), activates the destination, waits for it on 25 ms steps (at most
    // 20) and posts Ctrl+V while the pasteboard still holds the caller's
    // write. Never blocks; `shouldAbort` is asked at the start of the wait,
    // after every step and before the keystroke. Failures show their message
    // through the model's hand-back and end in onFailure, success in completion.
    void pasteAndHide(SidebarPasteRequest request) override;
    bool isWaitingForConsent() const override { return waitingForConsent_; }
    static constexpr std::chrono::milliseconds pasteActivationStep{25};
    static constexpr int pasteActivationAttempts = 20;
    // The user's answer to the desktop's consent question, as the portal waits for it.
    static constexpr std::chrono::milliseconds pasteConsentLimit{120000};
    // Two seconds for the keyboard to come back to the sidebar once answered.
    static constexpr int pasteKeyboardAfterConsentAttempts = 80;

    // --- Key routing (SidebarManagerKeyRouting.cpp) ---
    // One captured key: true when the sidebar consumed it. Deferred steps
    // run on the timer seam after the answer. Main thread.
    bool handleKey(const SidebarKeyEvent& event);

    // --- Search input (SidebarManagerSearchInput.cpp) ---
    static constexpr std::chrono::milliseconds hotkeyModifierCarryover{750};
    static constexpr std::chrono::milliseconds searchFocusHandoff{1000};
    static constexpr std::chrono::milliseconds searchFocusDelay{50};
    bool isSearchSelectAllArmed() const { return sidebarSearchSelectAllArmed_; }
    // The printable text of a key (no control characters, no function-key range).
    static QString searchInsertableText(const SidebarKeyEvent& event);

    // --- Auto-hide, pinned focus and drag (SidebarManagerAutoHide.cpp) ---
    // The sidebar takes the keyboard (a press in the panel) or gives it back.
    void focusSidebar();
    void unfocusSidebar();
    // Applies a changed "sidebarAutoHide" to a visible sidebar.
    void handleAutoHideModeChanged();
    // The drag handle: translations are horizontal, in global pixels.
    void beginSidebarDrag();
    void updateSidebarDrag(double translationX);
    void endSidebarDrag(double translationX);
    bool isDragging() const { return dragStartFrame_.has_value(); }

    // --- Layout preferences ---
    double preferredWidthValue() const { return layout_.preferredWidth; }
    SidebarPlacementEdge preferredEdgeValue() const { return layout_.preferredEdge; }
    double preferredEdgePaddingValue() const { return layout_.preferredEdgePadding; }
    // The one writer: stores the parts that changed by half a point or more
    // (and a changed edge), posts "sidebarPreferredLayoutDidChange" once and
    // lays a visible panel out again 20 ms after the last change.
    void setPreferredLayout(double width, SidebarPlacementEdge edge, double padding);
    void setPreferredWidth(double width) {
        setPreferredLayout(width, layout_.preferredEdge, layout_.preferredEdgePadding);
    }
    void setPreferredEdge(SidebarPlacementEdge edge) {
        setPreferredLayout(layout_.preferredWidth, edge, layout_.preferredEdgePadding);
    }
    void setPreferredEdgePadding(double padding) {
        setPreferredLayout(layout_.preferredWidth, layout_.preferredEdge, padding);
    }
    // The largest padding for `width` (none: the preferred width) on the
    // panel's screen, else the mouse's, else the first; 0 without screens.
    double maxEdgePaddingForCurrentScreen(std::optional<double> width = std::nullopt) const;
    // The visible panel's screen; none while hidden.
    std::optional<SidebarScreen> currentScreen() const;
    // Places a visible panel again on its screen.
    void repositionSidebarIfVisible();

signals:
    void keyboardActiveChanged(bool active);

private:
    TimerSource& timers() const;
    QUuid beginAnimation();
    void setKeyboardActive(bool active);
    // Sets keyboardActive and installs or removes the key capture to match.
    void takeKeyboard(bool take);

    QList<SidebarScreen> screens() const;
    std::optional<SidebarScreen> screenForShow() const;
    std::optional<SidebarScreen> panelScreen() const;
    void layoutPanel();
    void schedulePanelLayoutIfVisible();

    void installKeyMonitor();
    void removeKeyMonitor();
    void installLocalKeyMonitor(bool markSecureActivation);
    void ensurePanelIsKey(int attemptsLeft, QUuid token);
    void showAccessibilityPermissionAlert();
    KeyDisposition handleCapturedKey(const SidebarKeyEvent& event);
    void armPinnedCaptureIdleLimit();
    void handleLockChange();
    void handleKeyCaptureEnded();

    // Paste.
    struct PendingPasteState;
    void runPasteTask(std::shared_ptr<PendingPasteState> paste);
    void waitForPasteDestination(std::shared_ptr<PendingPasteState> paste, int attempt);
    void hideThenPaste(std::shared_ptr<PendingPasteState> paste);
    void waitForConsent(std::shared_ptr<PendingPasteState> paste, long stepsLeft);
    void waitForKeyboardAfterConsent(std::shared_ptr<PendingPasteState> paste, int attempt);
    void waitForKeyboardHandBack(std::shared_ptr<PendingPasteState> paste, int attempt);
    // Paste at the cursor cannot happen: said once per launch; the sidebar hides.
    void pasteUnavailable(const char* because);
    void pasteRefused();
    void finishPaste(std::shared_ptr<PendingPasteState> paste);
    void showPasteMessage(const QString& message) const;
    bool isUITestMode() const;
    // This launch has said that nothing pastes at the cursor on this desktop.
    bool pasteUnavailableSaid_ = false;
    bool waitingForConsent_ = false;

    // Key routing.
    void postDeferred(const QString& notification);
    bool carryOverOrPass(const SidebarKeyEvent& event, std::uint64_t modifiers, bool searchFocused);

    // Search input.
    SidebarSearchEditor* searchEditor() const;
    bool systemHandlesSearchField() const;
    bool resolvedSearchBarFocused() const;
    static QString searchInputCharacters(const SidebarKeyEvent& event);
    static bool isPrintableSearchInput(const SidebarKeyEvent& event);
    static bool isSearchEditingKey(const SidebarKeyEvent& event);
    static bool isSearchSelectionKey(const SidebarKeyEvent& event);
    static bool isSearchMutationKey(const SidebarKeyEvent& event);
    bool shouldTreatModifierCarryoverAsSearchInput(const SidebarKeyEvent& event, std::uint64_t modifiers);
    bool applySearchEditFallback(const SidebarKeyEvent& event, bool searchBarFocused);
    void scheduleDeferredSearchFocus();
    void cancelPendingSearchFocus();
    void cancelSearchFocusHandoffProtection();
    bool isSearchFocusHandoffActive();
    bool isSearchFocusArriving();
    bool hasStaleSearchFocusSelection() const;
    bool shouldProtectSearchMutationDuringFocusHandoff(const SidebarKeyEvent& event);
    bool applySearchEditDuringFocusHandoff(const SidebarKeyEvent& event);
    void collapseSearchEditorSelectionToEndIfPossible();
    bool applySearchEditInEditorIfPossible(const SidebarKeyEvent& event);
    bool handleSearchEditingCommandInEditor(const SidebarKeyEvent& event);
    void syncSearchQueryFromEditor();
    bool selectAllSearchTextInEditor();
    bool forwardSearchEditingEventToPanel(const SidebarKeyEvent& event);
    bool shouldTreatUnfocusedCommandVAsSearchPaste() const;
    bool applySearchPasteCommand(bool replaceSelection, bool searchBarFocused);
    bool handleFocusedSearchKey(const SidebarKeyEvent& event);
    void resetSearchInputForShow();
    void resetSearchInputForHide();

    // Auto-hide and pinned focus.
    void installAutoHideObservers();
    void removeAutoHideObservers();
    void installPinnedFocusMonitor();
    void removePinnedFocusMonitor();
    void handleGlobalPress(QPoint position);
    std::optional<SidebarScreen> dragMeasureScreen() const;
    void clearDragState();

    UserDefaults& defaults_;
    SidebarModelPorts model_;
    SidebarEnvironment environment_;
    std::shared_ptr<TimerSource> fallbackTimers_;
    std::unique_ptr<SidebarPanel> panel_;
    SidebarLayout layout_;
    std::optional<RunningApplication> previousApp_;
    QUuid animationToken_ = QUuid::createUuid();
    bool hasShownAccessibilityAlert_ = false;
    bool didActivateForSecureInput_ = false;
    // The next show's activation token: the show takes it, a toggle that hides drops it.
    QString nextShowActivationToken_;
    bool keyboardActive_ = false;
    SidebarKeyCaptureState captureState_ = SidebarKeyCaptureState::none;
    KeyRouter keyRouter_;
    TimerHandle pendingLayout_;
    TimerHandle pinnedCaptureIdle_;
    QMetaObject::Connection lockConnection_;
    QMetaObject::Connection focusConnection_;
    std::uint64_t languageObserver_ = 0;

    // Search input: deadlines are monotonic milliseconds of the timer seam.
    bool sidebarSearchSelectAllArmed_ = false;
    std::optional<std::int64_t> hotkeyModifierCarryoverDeadline_;
    std::optional<std::int64_t> searchFocusHandoffDeadline_;
    TimerHandle pendingSearchFocus_;
    // The field was asked to take the focus and has not been seen with it yet.
    bool searchFocusRequested_ = false;

    // Auto-hide and pinned focus: which observers are installed.
    QMetaObject::Connection activeAppObserver_;
    bool autoHidePressObserver_ = false;
    bool localClickMonitor_ = false;
    bool globalClickMonitor_ = false;
    std::optional<QRect> dragStartFrame_;
    std::optional<SidebarScreen> dragScreen_;
};

}  // namespace kavra
