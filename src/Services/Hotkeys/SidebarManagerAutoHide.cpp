#include "Services/Hotkeys/SidebarManager.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

namespace kavra {

using namespace std::chrono_literals;

// --- Auto-hide ---

// Installed whatever the preference: it is read at each event, so a switch
// takes effect without reinstalling.
void SidebarManager::installAutoHideObservers() {
    removeAutoHideObservers();
    if (isUITestMode()) return;
    if (Workspace* workspace = environment_.workspace.get()) {
        activeAppObserver_ =
            connect(workspace, &Workspace::applicationActivated, this, [this](const RunningApplication& app) {
                // One turn later, as the activation settles; checked again then.
                timers().singleShot(0ms, this, [this, app] {
                    if (!isVisible() || !model_.isLive() || !model_.session->autoHide()) return;
                    // The desktop's consent question for a paste takes the keyboard over it.
                    if (waitingForConsent_) return;
                    // Our own windows (the panel taking the focus) never hide it.
                    if (environment_.workspace && environment_.workspace->isOwn(app)) return;
                    // The application that was in front at the show, its
                    // activation read only after the show (a busy event loop),
                    // is no other application coming up, unless the sidebar
                    // has taken the focus from it since.
                    if (!didActivateForSecureInput_ && previousApp_ && Workspace::isSameApplication(app, *previousApp_))
                        return;
                    hideSidebar();
                });
            });
    }
    autoHidePressObserver_ = true;
    if (environment_.pointerPresses)
        environment_.pointerPresses->start([this](QPoint position) { handleGlobalPress(position); });
}

void SidebarManager::removeAutoHideObservers() {
    disconnect(activeAppObserver_);
    activeAppObserver_ = {};
    autoHidePressObserver_ = false;
    if (!globalClickMonitor_ && environment_.pointerPresses) environment_.pointerPresses->stop();
}

// --- Pinned focus ---

void SidebarManager::installPinnedFocusMonitor() {
    removePinnedFocusMonitor();
    if (isUITestMode()) return;
    if (panel_) {
        panel_->setPressMonitor([this] {
            if (isVisible()) focusSidebar();
        });
        localClickMonitor_ = true;
    }
    globalClickMonitor_ = true;
    if (environment_.pointerPresses)
        environment_.pointerPresses->start([this](QPoint position) { handleGlobalPress(position); });
}

void SidebarManager::removePinnedFocusMonitor() {
    if (localClickMonitor_ && panel_) panel_->setPressMonitor({});
    localClickMonitor_ = false;
    globalClickMonitor_ = false;
    if (!autoHidePressObserver_ && environment_.pointerPresses) environment_.pointerPresses->stop();
}

// A press outside our own windows (the monitor leaves those out).
void SidebarManager::handleGlobalPress(QPoint position) {
    if (!isVisible() || panel_->frame().contains(position) || waitingForConsent_) return;
    const bool autoHide = model_.isLive() && model_.session->autoHide();
    if (autoHide) {
        if (autoHidePressObserver_) hideSidebar();
        return;
    }
    if (globalClickMonitor_) unfocusSidebar();
}

void SidebarManager::focusSidebar() {
    cancelSearchFocusHandoffProtection();
    if (!model_.isLive() || !isVisible() || keyboardActive_) return;
    takeKeyboard(true);
}

void SidebarManager::unfocusSidebar() {
    if (keyboardActive_) takeKeyboard(false);
}

void SidebarManager::handleAutoHideModeChanged() {
    if (!model_.isLive() || !isVisible()) return;  // the next show applies it
    takeKeyboard(model_.session->autoHide());
    installAutoHideObservers();
}

// --- Drag ---

void SidebarManager::beginSidebarDrag() {
    if (!isVisible() || dragStartFrame_) return;
    dragStartFrame_ = panel_->frame();
    dragScreen_ = panelScreen();
    if (!dragScreen_) {
        const QList<SidebarScreen> all = screens();
        const QPoint mouse = environment_.mousePosition ? environment_.mousePosition() : QCursor::pos();
        if (const auto index = sidebarPlacement::screenContaining(all, mouse))
            dragScreen_ = all[*index];
        else if (!all.isEmpty())
            dragScreen_ = all.first();
    }
}

std::optional<SidebarScreen> SidebarManager::dragMeasureScreen() const {
    if (dragScreen_) return dragScreen_;
    if (auto screen = panelScreen()) return screen;
    const QList<SidebarScreen> all = screens();
    if (all.isEmpty()) return std::nullopt;
    return all.first();
}

// The panel moves sideways only and always spans the visible height.
void SidebarManager::updateSidebarDrag(double translationX) {
    if (!isVisible()) return;
    if (!dragStartFrame_) beginSidebarDrag();
    const std::optional<SidebarScreen> screen = dragMeasureScreen();
    if (!screen || !dragStartFrame_) return;
    const QRect vf = screen->visibleFrame;
    const QRect start = *dragStartFrame_;
    double x = start.x() + translationX;
    x = std::max(x, double(vf.x()));
    x = std::min(x, double(vf.x() + vf.width() - start.width()));
    panel_->setFrame(QRect(int(std::lround(x)), vf.y(), start.width(), vf.height()));
}

void SidebarManager::endSidebarDrag(double translationX) {
    if (!isVisible()) return clearDragState();
    updateSidebarDrag(translationX);
    const std::optional<SidebarScreen> screen = dragMeasureScreen();
    if (!screen) return clearDragState();
    const QRect vf = screen->visibleFrame;
    const QRect frame = panel_->frame();
    const double leftGap = std::max(0, frame.x() - vf.x());
    const double rightGap = std::max(0, (vf.x() + vf.width()) - (frame.x() + frame.width()));
    // The nearer edge wins; equal gaps go right.
    if (leftGap < rightGap)
        setPreferredLayout(layout_.preferredWidth, SidebarPlacementEdge::left, leftGap);
    else
        setPreferredLayout(layout_.preferredWidth, SidebarPlacementEdge::right, rightGap);
    clearDragState();
}

void SidebarManager::clearDragState() {
    dragStartFrame_.reset();
    dragScreen_.reset();
}

}  // namespace kavra
