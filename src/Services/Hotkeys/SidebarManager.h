#pragma once

#include "Platform/AccessibilityPermission.h"
#include "Platform/KeyCapture.h"
#include "Platform/TimerSource.h"
#include "Platform/Workspace.h"
#include "Services/Hotkeys/SidebarPanel.h"
#include "Services/Hotkeys/SidebarPasting.h"
#include "Services/Hotkeys/SidebarPlacement.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class AppModel;
class UserDefaults;

// What the sidebar manager works with, handed in once by the entry (tests
// hand in fakes). Every member may be left empty: no factory means no panel
// (so nothing is ever shown), no workspace no previous application, no key
// capture and no trust the focused-panel path, no screens list the
// QGuiApplication screens, no mouse position QCursor::pos().
struct SidebarEnvironment {
    // Makes the panel and its content (the sidebar's root view) on the first show.
    std::function<std::unique_ptr<SidebarPanel>(AppModel&)> panelFactory;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<KeyCapture> keyCapture;
    std::shared_ptr<AccessibilityPermission> accessibility;
    std::function<QList<SidebarScreen>()> screens;
    std::function<QPoint()> mousePosition;
    // Shows the one-button permission alert (title, text); non-blocking.
    std::function<void(const QString& title, const QString& text)> showAccessibilityAlert;
};

// How key presses reach the sidebar now.
enum class SidebarKeyCaptureState {
    none,
    grab,                 // the keyboard grab: the active window keeps the focus
    focusedPanelMonitor,  // the panel took the focus and reads its own keys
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
    static constexpr std::chrono::milliseconds fadeStep{16};
    static constexpr std::chrono::milliseconds layoutDelay{20};
    static constexpr std::chrono::milliseconds ensureKeyInterval{50};
    static constexpr int ensureKeyAttempts = 40;
    // A pinned sidebar lets the keyboard go after this long without a key.
    static constexpr std::chrono::seconds pinnedCaptureIdleLimit{60};

    // The router's answer for a key; the default hides on Escape and declines
    // every other key.
    using KeyRouter = std::function<KeyDisposition(const SidebarKeyEvent&)>;

    static SidebarManager& shared();

    // Reads the layout preferences of `defaults` (none: the standard domain,
    // which must then outlive the manager).
    explicit SidebarManager(UserDefaults* defaults = nullptr, QObject* parent = nullptr);
    ~SidebarManager() override;

    // The entry's set-up: keeps the model (weakly) and the desktop services,
    // and follows "LanguageDidChange". A later call replaces both and
    // rebuilds an existing panel's content.
    void configure(AppModel& model, SidebarEnvironment environment);
    // Replaces the key router (the sidebar's own key routing installs itself here).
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

    // Shows the panel, or brings a visible one up to date again.
    void showSidebar();
    // Hides the panel; `completion` runs when it is gone (at once when it was
    // not shown), never when a newer show or hide superseded this one.
    enum class HideAnimation { animated, immediately };
    enum class PendingPaste { cancel, preserve };
    void hideSidebar(HideAnimation animation = HideAnimation::animated,
                     PendingPaste pendingPaste = PendingPaste::cancel, std::function<void()> completion = {});
    void toggleSidebar();
    void toggleSidebarFromHotkey();
    // The display language changed: rebuilds the panel's content.
    void handleLanguageChange();

    // --- Automatic paste ---
    std::optional<RunningApplication> capturePasteDestination() const override;
    // Until the sidebar pastes by itself, every paste fails with the message
    // that the clipboard is ready for Ctrl+V.
    void pasteAndHide(SidebarPasteRequest request) override;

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

    // --- Drag and auto-hide ---
    // The drag handle moves the panel sideways: the start, every horizontal
    // translation in pixels from the press, and the release. Ignored while
    // the panel is hidden.
    void beginSidebarDrag();
    void updateSidebarDrag(double translationX);
    void endSidebarDrag(double translationX);
    // The "sidebarAutoHide" preference changed: re-applies the keyboard
    // capture while the panel is visible.
    void handleAutoHideModeChanged();

signals:
    void keyboardActiveChanged(bool active);

private:
    TimerSource& timers() const;
    QUuid beginAnimation();
    void runFade(QUuid token, double from, double to, std::chrono::milliseconds duration,
                 std::chrono::milliseconds elapsed, std::function<void()> completion);
    void setKeyboardActive(bool active);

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

    UserDefaults& defaults_;
    QPointer<AppModel> appModel_;
    SidebarEnvironment environment_;
    std::shared_ptr<TimerSource> fallbackTimers_;
    std::unique_ptr<SidebarPanel> panel_;
    SidebarLayout layout_;
    std::optional<RunningApplication> previousApp_;
    QUuid animationToken_ = QUuid::createUuid();
    bool hasShownAccessibilityAlert_ = false;
    bool didActivateForSecureInput_ = false;
    bool keyboardActive_ = false;
    SidebarKeyCaptureState captureState_ = SidebarKeyCaptureState::none;
    KeyRouter keyRouter_;
    TimerHandle pendingLayout_;
    TimerHandle pinnedCaptureIdle_;
    QMetaObject::Connection lockConnection_;
    std::uint64_t languageObserver_ = 0;
};

}  // namespace kavra
