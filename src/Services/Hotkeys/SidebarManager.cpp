/*
 * Shows, places and hides the sidebar panel and decides where its keys come from. configure() has
 * to run first, since a show needs a live model and a way to make the panel. A show notes the
 * application in front, picks a screen, starts the fade and then takes the keyboard; a hide lets
 * the keyboard go before it fades. captureState_ names the key source in use: a grab, a monitor
 * while another window of ours is active, the focused panel, or none. Shows and hides draw a new
 * animationToken_, and delayed work that finds another token than its own gives up.
 */
#include "Services/Hotkeys/SidebarManager.h"

#include "Models/LanguageManager.h"
#include "Platform/KeyCodes.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarCommands.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavra {

using namespace std::chrono_literals;

SidebarManager& SidebarManager::shared() {
    static SidebarManager* manager = new SidebarManager();  // lives for the process
    return *manager;
}

// layout_ is read through defaults_, so defaults_ has to be declared before it in the class:
// members are initialized in declaration order. The default router only translates handleKey()'s
// bool; setKeyRouter() can replace it.
SidebarManager::SidebarManager(UserDefaults* defaults, QObject* parent)
    : QObject(parent),
      defaults_(defaults ? *defaults : UserDefaults::standard()),
      layout_(SidebarLayout::read(defaults_)),
      keyRouter_([this](const SidebarKeyEvent& event) {
          return handleKey(event) ? KeyDisposition::consumed : KeyDisposition::declined;
      }) {}

SidebarManager::~SidebarManager() {
    // The observer and the handlers set in configure() capture this manager, so they are taken off
    // here; one left behind would call into a destroyed object.
    NotificationCenter::shared().removeObserver(languageObserver_);
    if (environment_.pointerPresses) environment_.pointerPresses->stop();
    if (environment_.keyCapture) {
        environment_.keyCapture->stop();
        environment_.keyCapture->setKeyHandler({});
        environment_.keyCapture->setCaptureEndedHandler({});
    }
}

// Can be called again: whatever the previous call connected is taken down before its replacement
// goes in, so no change or key is handled twice.
void SidebarManager::configure(SidebarModelPorts model, SidebarEnvironment environment) {
    // A capture that is being replaced is stopped and loses its handlers while environment_ still
    // refers to it. If the same one is passed again it keeps running and its handlers are simply
    // overwritten below.
    if (environment_.keyCapture && environment_.keyCapture != environment.keyCapture) {
        environment_.keyCapture->stop();
        environment_.keyCapture->setKeyHandler({});
        environment_.keyCapture->setCaptureEndedHandler({});
    }
    model_ = std::move(model);
    environment_ = std::move(environment);
    if (environment_.keyCapture) {
        environment_.keyCapture->setKeyHandler(
            [this](const SidebarKeyEvent& event) { return handleCapturedKey(event); });
        environment_.keyCapture->setCaptureEndedHandler([this] { handleKeyCaptureEnded(); });
    }
    disconnect(lockConnection_);
    if (model_.isLive()) lockConnection_ = model_.session->observeLockChanges(this, [this] { handleLockChange(); });
    disconnect(focusConnection_);
    if (qGuiApp)
        focusConnection_ = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            // Qt reports a null window when the focus leaves this application's windows.
            handleApplicationFocusChange(window ? ApplicationFocus::ownWindow : ApplicationFocus::elsewhere);
        });
    // Exactly one registration however often this is called.
    NotificationCenter::shared().removeObserver(languageObserver_);
    languageObserver_ =
        NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [this] { handleLanguageChange(); });
    // A panel built before this call still shows content from the earlier model.
    if (panel_) panel_->refreshContent();
}

void SidebarManager::setKeyRouter(KeyRouter router) { keyRouter_ = std::move(router); }

bool SidebarManager::isVisible() const { return panel_ && panel_->isVisible(); }

// With a live model the session's timers are used, so the sidebar and the session share one
// source. Without one, a system source is made at the first request and kept, which is why this
// const method has to cast.
TimerSource& SidebarManager::timers() const {
    if (model_.isLive()) return model_.session->timerSource();
    auto& self = const_cast<SidebarManager&>(*this);
    if (!self.fallbackTimers_) self.fallbackTimers_ = TimerSource::system();
    return *self.fallbackTimers_;
}

// A fresh identifier rather than a flag: after show, hide and show again in quick succession,
// callbacks from the first show still fail to match the third step's token.
QUuid SidebarManager::beginAnimation() {
    animationToken_ = QUuid::createUuid();
    return animationToken_;
}

void SidebarManager::takeKeyboard(bool take) {
    // The flag is set before the monitor is installed, because handleCapturedKey() declines keys
    // while keyboardActive_ is false.
    setKeyboardActive(take);
    if (take)
        installKeyMonitor();
    else
        removeKeyMonitor();
}

// Records that the sidebar wants the keyboard, not that it has it. After a pinned sidebar's quiet
// minute keyboardActive_ is still true while captureState_ is none, and toggleSidebarFromHotkey()
// looks for that very pair.
void SidebarManager::setKeyboardActive(bool active) {
    keyboardActive_ = active;
    if (model_.isLive()) model_.session->setKeyboardActive(active);
    emit keyboardActiveChanged(active);
}

// --- Show and hide ---

void SidebarManager::preparePanel() {
    // Builds the panel ahead of the first show. If the factory returns null here, showSidebar()
    // asks it again.
    if (panel_ || !model_.isLive() || !environment_.panelFactory) return;
    panel_ = environment_.panelFactory();
    if (panel_) panel_->prepareForShow();
}

void SidebarManager::showSidebar() {
    if (!model_.isLive()) return;
    model_.paste->cancelPendingAutomaticPaste();
    // The request and its token serve one show: they are taken here, so a show that ends at a
    // check further down does not pass them on to the next.
    const bool fromHotkey = std::exchange(nextShowRequestedByHotkey, false);
    const QString activationToken = std::exchange(nextShowActivationToken_, QString());

    // The application a paste goes back to; while we are in front it stays.
    if (environment_.workspace) {
        const auto front = environment_.workspace->frontmostApplication();
        if (!front)
            previousApp_.reset();
        else if (!environment_.workspace->isOwn(*front))
            previousApp_ = front;
    }
    // An idle vault locks before anything of the history is shown.
    model_.session->checkIdleTimeout();

    if (!panel_) {
        if (!environment_.panelFactory) return;
        panel_ = environment_.panelFactory();
        if (!panel_) return;
    }
    // The keys typed after the hot key went back to the window in front, this
    // show having come too late: it would take the ones typed next.
    if (fromHotkey && environment_.keyCapture && environment_.keyCapture->hotKeyPressAbandoned()) return;
    // Needs previousApp_ as settled above, because the screen with that application's focused
    // window is preferred.
    const std::optional<SidebarScreen> screen = screenForShow();
    if (!screen) return;
    const QRect frame = sidebarPlacement::calculatePanelRect(screen->visibleFrame, layout_).toRect();

    // Drawn before the panel is touched: if a fade-out is still running, its end now finds a
    // different token and leaves the panel up.
    const QUuid token = beginAnimation();
    // Keys typed while the panel is still being drawn wait for it; from here on
    // they get the usual time for an answer.
    const auto shownInFull = [this, token] {
        if (animationToken_ == token && environment_.keyCapture) environment_.keyCapture->markShown();
    };
    bool alreadyShown = false;
    if (panel_->isVisible()) {
        panel_->setFrame(frame);
        // Back from where a fade-out stands; one that has not moved yet stops.
        if (panel_->alpha() < 1.0) {
            panel_->fadeTo(1.0, fadeInDuration, shownInFull);
        } else {
            panel_->setAlpha(1.0);
            alreadyShown = true;
        }
    } else {
        panel_->setFrame(frame);
        panel_->setAlpha(0);
        panel_->orderFrontWithoutActivating(activationToken);
        // The fade starts on a later turn, after the panel has been put on screen at zero opacity.
        // A hide in between changes the token and the fade is dropped.
        timers().singleShot(0ms, this, [this, token, shownInFull] {
            if (!panel_ || animationToken_ != token || !panel_->isVisible()) return;
            panel_->fadeTo(1.0, fadeInDuration, shownInFull);
        });
    }

    model_.session->resetForShow();
    resetSearchInputForShow();

    // A pinned sidebar opened without the hot key leaves the keyboard where it is; with auto-hide
    // on, or when the hot key asked, the sidebar takes it.
    takeKeyboard(model_.session->autoHide() || fromHotkey);
    // Has to follow takeKeyboard(), which starts the capture that markShown() speaks to. In the
    // other cases the end of the fade makes this call.
    if (alreadyShown) shownInFull();
    installAutoHideObservers();
    installPinnedFocusMonitor();

    timers().singleShot(0ms, this, [this, token] {
        if (animationToken_ != token) return;
        NotificationCenter::shared().post(sidebarCommand::sidebarResetToNavigationMode);
    });
}

// Lets go of the keyboard and the monitors at once and only then fades. With nothing visible, it
// still cancels a pending paste if asked and clears the drag state, and `completion` runs before
// the return.
void SidebarManager::hideSidebar(HideAnimation animation, PendingPaste pendingPaste, std::function<void()> completion) {
    if (pendingPaste == PendingPaste::cancel && model_.isLive()) model_.paste->cancelPendingAutomaticPaste();
    clearDragState();
    if (!isVisible()) {
        if (completion) completion();
        return;
    }
    pendingLayout_.cancel();
    removeAutoHideObservers();
    removePinnedFocusMonitor();
    resetSearchInputForHide();

    // Only the secure path took the focus from the previous window; give it back.
    const bool reactivate = didActivateForSecureInput_;
    // Moved into a local because the fade's end needs it later, while previousApp_ must be free
    // for a show that starts meanwhile.
    const std::optional<RunningApplication> previous = std::exchange(previousApp_, std::nullopt);
    didActivateForSecureInput_ = false;

    setKeyboardActive(false);
    removeKeyMonitor();
    // Makes the callbacks of a show that is still under way stale, so they can neither start a
    // fade-in nor report the panel as shown.
    const QUuid token = beginAnimation();

    if (animation == HideAnimation::immediately) {
        panel_->orderOut();
        panel_->setAlpha(0);
        if (model_.isLive()) model_.session->releaseAfterHide();
        if (completion) completion();
        return;
    }
    // From where a fade-in stands; the keyboard and the monitors are gone already.
    panel_->fadeTo(0.0, fadeOutDuration, [this, token, reactivate, previous, completion = std::move(completion)] {
        // A show during the fade has drawn a new token: the panel then stays up, the session keeps
        // its data and `completion` is not called.
        if (!panel_ || animationToken_ != token) return;
        panel_->orderOut();
        removeKeyMonitor();
        if (model_.isLive()) model_.session->releaseAfterHide();
        if (reactivate && previous && environment_.workspace) environment_.workspace->activate(*previous);
        if (completion) completion();
    });
}

void SidebarManager::toggleSidebar() {
    if (isVisible()) {
        // Cleared because this toggle hides: left set, they would make the next show count as one
        // asked for by the hot key, with an old activation token.
        nextShowRequestedByHotkey = false;
        nextShowActivationToken_.clear();
        hideSidebar();
    } else {
        showSidebar();
    }
}

void SidebarManager::toggleSidebarFromHotkey(const QString& activationToken) {
    // A keyboard-active sidebar that let the keyboard go after a quiet minute
    // takes it again rather than hiding.
    if (isVisible() && keyboardActive_ && captureState_ == SidebarKeyCaptureState::none) {
        installKeyMonitor();
        return;
    }
    // Set just before the toggle, which either hands them to showSidebar() or clears them when it
    // hides.
    nextShowRequestedByHotkey = true;
    nextShowActivationToken_ = activationToken;
    toggleSidebar();
}

void SidebarManager::handleLanguageChange() {
    if (panel_) panel_->refreshContent();
}

// --- Placement ---

QList<SidebarScreen> SidebarManager::screens() const {
    if (environment_.screens) return environment_.screens();
    QList<SidebarScreen> list;
    // The available geometry leaves out the areas the desktop reserves, such as its panels, and
    // the sidebar is placed inside it.
    for (const QScreen* screen : QGuiApplication::screens())
        list << SidebarScreen{.frame = screen->geometry(), .visibleFrame = screen->availableGeometry()};
    return list;
}

// Tries the screen of the previous application's focused window, then the one under the mouse,
// then the first in the list. None is returned only when there are no screens.
std::optional<SidebarScreen> SidebarManager::screenForShow() const {
    const QList<SidebarScreen> all = screens();
    if (previousApp_ && environment_.workspace) {
        if (const auto frame = environment_.workspace->focusedWindowFrame(*previousApp_))
            if (const auto index = sidebarPlacement::screenForWindowFrame(all, *frame)) return all[*index];
    }
    const QPoint mouse = environment_.mousePosition ? environment_.mousePosition() : QCursor::pos();
    if (const auto index = sidebarPlacement::screenContaining(all, mouse)) return all[*index];
    if (all.isEmpty()) return std::nullopt;
    return all.first();
}

// Goes by the panel's frame even while it is hidden; currentScreen() adds the test for visibility.
std::optional<SidebarScreen> SidebarManager::panelScreen() const {
    if (!panel_) return std::nullopt;
    const QList<SidebarScreen> all = screens();
    if (const auto index = sidebarPlacement::screenForWindowFrame(all, panel_->frame())) return all[*index];
    return std::nullopt;
}

std::optional<SidebarScreen> SidebarManager::currentScreen() const {
    return isVisible() ? panelScreen() : std::nullopt;
}

// The panel must exist: with no panel but a screen present, the last line would dereference null.
// Both callers test isVisible() first, which covers it. A panel whose frame matches no screen is
// moved to the first one.
void SidebarManager::layoutPanel() {
    std::optional<SidebarScreen> screen = panelScreen();
    if (!screen) {
        const QList<SidebarScreen> all = screens();
        if (all.isEmpty()) return;
        screen = all.first();
    }
    panel_->setFrame(sidebarPlacement::calculatePanelRect(screen->visibleFrame, layout_).toRect());
}

void SidebarManager::repositionSidebarIfVisible() {
    if (isVisible()) layoutPanel();
}

void SidebarManager::schedulePanelLayoutIfVisible() {
    if (!isVisible()) return;
    // Each request replaces the one still waiting, so a run of quick changes ends in a single
    // layout, layoutDelay after the last of them. A hide or a new show in the meantime drops it.
    pendingLayout_.cancel();
    pendingLayout_ = timers().singleShot(layoutDelay, this, [this, token = animationToken_] {
        if (animationToken_ == token && isVisible()) layoutPanel();
    });
}

void SidebarManager::setPreferredLayout(double width, SidebarPlacementEdge edge, double padding) {
    const double clampedWidth = SidebarLayout::clampPreferredWidth(width);
    const double clampedPadding = SidebarLayout::clampPreferredEdgePadding(padding);
    // Changes under half a unit are ignored, measured from the value in force and not from the
    // last request. From 300, a width of 300.4 does nothing, and 300.8 after it is taken because
    // it is 0.8 away from 300.
    const bool widthChanged = std::abs(clampedWidth - layout_.preferredWidth) >= 0.5;
    const bool edgeChanged = edge != layout_.preferredEdge;
    const bool paddingChanged = std::abs(clampedPadding - layout_.preferredEdgePadding) >= 0.5;
    if (!widthChanged && !edgeChanged && !paddingChanged) return;
    if (widthChanged) {
        layout_.preferredWidth = clampedWidth;
        defaults_.setDouble(SidebarLayout::preferredWidthKey, clampedWidth);
    }
    if (edgeChanged) {
        layout_.preferredEdge = edge;
        defaults_.setString(SidebarLayout::preferredEdgeKey, rawValue(edge));
    }
    if (paddingChanged) {
        layout_.preferredEdgePadding = clampedPadding;
        defaults_.setDouble(SidebarLayout::preferredEdgePaddingKey, clampedPadding);
    }
    NotificationCenter::shared().post(sidebarCommand::sidebarPreferredLayoutDidChange);
    schedulePanelLayoutIfVisible();
}

// Uses the panel's screen, then the one under the mouse, then the first. Without a `width` the
// preferred one counts, and with no screens the answer is 0.
double SidebarManager::maxEdgePaddingForCurrentScreen(std::optional<double> width) const {
    std::optional<SidebarScreen> screen = panelScreen();
    const QList<SidebarScreen> all = screens();
    if (!screen) {
        const QPoint mouse = environment_.mousePosition ? environment_.mousePosition() : QCursor::pos();
        if (const auto index = sidebarPlacement::screenContaining(all, mouse)) screen = all[*index];
    }
    if (!screen && !all.isEmpty()) screen = all.first();
    if (!screen) return 0;
    return sidebarPlacement::maxEdgePadding(screen->visibleFrame, width.value_or(layout_.preferredWidth));
}

// --- Key capture ---

void SidebarManager::installKeyMonitor() {
    // Picks the key source by a fixed order of tests: a locked vault first, then a source already
    // working, then whether a grab is permitted and useful. Whenever a grab is ruled out or fails,
    // the panel takes the focus itself, so the sidebar can still be used from the keyboard.
    if (!model_.isLive()) return;
    // A locked vault shows its password field, which must have the focus and
    // whose keys must reach neither the router nor the application in front.
    if (!model_.session->isUnlocked()) {
        installLocalKeyMonitor(true);
        return;
    }
    // With a window of ours active the local monitor already sees every key.
    if (captureState_ == SidebarKeyCaptureState::grab || captureState_ == SidebarKeyCaptureState::ownWindowMonitor)
        return;
    const bool trusted = environment_.accessibility && environment_.accessibility->isTrusted();
    if (!trusted || !environment_.keyCapture) {
        showAccessibilityPermissionAlert();
        installLocalKeyMonitor(false);
        return;
    }
    // On XWayland beside native windows an X11 grab takes no key from the
    // native window in front: the panel takes the keyboard itself.
    if (environment_.workspace && environment_.workspace->mayHideFront()) {
        installLocalKeyMonitor(false);
        return;
    }
    switch (environment_.keyCapture->start()) {
        case KeyCaptureStart::grabbed:
            captureState_ = SidebarKeyCaptureState::grab;
            armPinnedCaptureIdleLimit();
            return;
        // Passing true makes a later faded hide activate the previous application again.
        case KeyCaptureStart::keyboardHeldElsewhere: installLocalKeyMonitor(true); return;
        case KeyCaptureStart::failed:
            showAccessibilityPermissionAlert();
            installLocalKeyMonitor(false);
            return;
    }
}

// captureState_ tells what there is to undo, so it is reset only after the branches have read it.
// The focused panel also gives up the focus; with the own-window monitor the focus lies in another
// window and is left there.
void SidebarManager::removeKeyMonitor() {
    if (captureState_ == SidebarKeyCaptureState::focusedPanelMonitor && panel_) {
        panel_->setLocalKeyMonitor({});
        panel_->resignKey();
    }
    if (captureState_ == SidebarKeyCaptureState::ownWindowMonitor && panel_) panel_->setLocalKeyMonitor({});
    if (environment_.keyCapture) environment_.keyCapture->stop();
    captureState_ = SidebarKeyCaptureState::none;
    pinnedCaptureIdle_.cancel();
}

void SidebarManager::installLocalKeyMonitor(bool markSecureActivation) {
    // The grab ends before the panel asks for the focus, so that one key press is not fed in from
    // two sources.
    if (environment_.keyCapture) environment_.keyCapture->stop();
    pinnedCaptureIdle_.cancel();
    if (captureState_ == SidebarKeyCaptureState::focusedPanelMonitor) return;
    captureState_ = SidebarKeyCaptureState::focusedPanelMonitor;
    if (!panel_) return;
    panel_->makeKeyAndActivate();
    // One request may not bring the focus, so it is checked and repeated for a while.
    ensurePanelIsKey(ensureKeyAttempts, animationToken_);
    if (markSecureActivation) didActivateForSecureInput_ = true;
    panel_->setLocalKeyMonitor([this](const SidebarKeyEvent& event) {
        if (!isVisible()) return KeyDisposition::declined;
        return keyRouter_(event);
    });
}

// Trades the grab for a monitor while another window of ours is active, and goes back when the
// focus leaves the application. The panel itself getting the focus changes nothing here.
void SidebarManager::handleApplicationFocusChange(ApplicationFocus focus) {
    if (focus == ApplicationFocus::ownWindow) {
        if (captureState_ != SidebarKeyCaptureState::grab || !panel_ || panel_->isKey() || !isVisible()) return;
        if (environment_.keyCapture) environment_.keyCapture->stop();
        pinnedCaptureIdle_.cancel();
        captureState_ = SidebarKeyCaptureState::ownWindowMonitor;
        panel_->setLocalKeyMonitor([this](const SidebarKeyEvent& event) { return handleCapturedKey(event); });
        return;
    }
    if (captureState_ != SidebarKeyCaptureState::ownWindowMonitor) return;
    if (panel_) panel_->setLocalKeyMonitor({});
    // Reset before installKeyMonitor(), which returns at once while the state still says
    // ownWindowMonitor.
    captureState_ = SidebarKeyCaptureState::none;
    if (isVisible() && keyboardActive_) installKeyMonitor();
}

// Asks again up to attemptsLeft times, one ensureKeyInterval apart: started with 3, it makes
// requests at 3, 2 and 1 and stops at 0. It ends sooner when the panel has the focus, another show
// or hide has begun, or the key source has changed.
void SidebarManager::ensurePanelIsKey(int attemptsLeft, QUuid token) {
    if (attemptsLeft < 1 || !panel_ || panel_->isKey()) return;
    timers().singleShot(ensureKeyInterval, this, [this, attemptsLeft, token] {
        if (!panel_ || panel_->isKey() || animationToken_ != token ||
            captureState_ != SidebarKeyCaptureState::focusedPanelMonitor)
            return;
        panel_->makeKeyAndActivate();
        ensurePanelIsKey(attemptsLeft - 1, token);
    });
}

void SidebarManager::showAccessibilityPermissionAlert() {
    // Only where the session grants it: where the desktop asks the user, or
    // offers nothing, the walkthrough and Settings say so; nothing pops up.
    if (environment_.accessibility && environment_.accessibility->howGranted() != AccessibilityGrant::bySession) return;
    if (hasShownAccessibilityAlert_) return;
    hasShownAccessibilityAlert_ = true;
    if (!environment_.showAccessibilityAlert) return;
    const QString title = localized(QStringLiteral("Accessibility Permission Required"));
    const QString text =
        localized(QStringLiteral("Kavra Clipboard needs accessibility permissions to enable keyboard navigation in "
                                 "the sidebar without stealing focus from your current application.")) +
        QStringLiteral("\n\n") +
        localized(
            QStringLiteral("Without this permission, typing and arrow keys may not work correctly in the sidebar."));
    // Shown on a later turn, so the show that led here finishes first. The function is copied into
    // the timer and does not depend on environment_ staying the same.
    timers().singleShot(0ms, this, [show = environment_.showAccessibilityAlert, title, text] { show(title, text); });
}

KeyDisposition SidebarManager::handleCapturedKey(const SidebarKeyEvent& event) {
    if (!isVisible() || !keyboardActive_ || !model_.isLive()) return KeyDisposition::declined;
    // A key that gets this far starts the quiet minute afresh. Outside a grab the call leaves no
    // timer running.
    armPinnedCaptureIdleLimit();
    return keyRouter_(event);
}

// A pinned sidebar may stay up for hours: after a quiet minute the keyboard
// is let go, so a screen locker or password prompt can always take it.
void SidebarManager::armPinnedCaptureIdleLimit() {
    pinnedCaptureIdle_.cancel();
    if (captureState_ != SidebarKeyCaptureState::grab || !model_.isLive() || model_.session->autoHide()) return;
    // When it fires, keyboardActive_ stays true, so the next press of the hot key takes the
    // keyboard again instead of hiding the sidebar.
    pinnedCaptureIdle_ = timers().singleShot(pinnedCaptureIdleLimit, this, [this, token = animationToken_] {
        if (animationToken_ != token || captureState_ != SidebarKeyCaptureState::grab) return;
        if (environment_.keyCapture) environment_.keyCapture->stop();
        captureState_ = SidebarKeyCaptureState::none;
    });
}

// The keyboard was let go while the process stopped (Ctrl+Z): the sidebar
// stays without it, as after a pinned sidebar's quiet minute, and the hot
// key gives it back.
void SidebarManager::handleKeyCaptureEnded() {
    // In the other states the keys come through the panel's monitor, which does not depend on the
    // capture that ended.
    if (captureState_ != SidebarKeyCaptureState::grab) return;
    captureState_ = SidebarKeyCaptureState::none;
    pinnedCaptureIdle_.cancel();
}

// A lock while the keyboard is grabbed: the password field needs the focus.
void SidebarManager::handleLockChange() {
    if (!model_.isLive() || model_.session->isUnlocked()) return;
    // The focused panel needs no change, and after the keyboard was let go nothing is taken back
    // here: the next hot-key press goes through installKeyMonitor(), which tests the lock itself.
    if ((captureState_ == SidebarKeyCaptureState::grab || captureState_ == SidebarKeyCaptureState::ownWindowMonitor) &&
        isVisible() && keyboardActive_)
        installLocalKeyMonitor(true);
}

}  // namespace kavra
