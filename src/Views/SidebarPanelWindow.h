#pragma once

#include "Platform/WindowCompositing.h"
#include "Services/Hotkeys/SidebarPanel.h"
#include "Views/SidebarViewActions.h"

#include <QPointer>

#include <QWidget>
#include <cstdint>
#include <functional>

#include <memory>
#include <optional>

class QLineEdit;

namespace kavra {

class AppModel;
class SidebarRootView;
class WindowFade;

// The sidebar's window: a frameless top-level tool window, always on top,
// that is shown without activation and never takes the keyboard focus
// unless the secure path asks it to. Hosts the sidebar's root view, made
// anew (a new identity) at each content refresh. Main thread.
class SidebarPanelWindow final : public QWidget, public SidebarPanel {
    Q_OBJECT
public:
    // `compositing` tells how the panel's fades can show; none: the desktop's.
    // `actions` go to each root view (what only the shell answers, the rest
    // left to the model's sidebar manager).
    explicit SidebarPanelWindow(AppModel& model, std::shared_ptr<WindowCompositing> compositing = {},
                                SidebarViewActions actions = {});
    ~SidebarPanelWindow() override;

    // The factory the sidebar manager makes its panel with.
    static std::unique_ptr<SidebarPanel> make(AppModel& model, SidebarViewActions actions = {});

    bool isVisible() const override { return QWidget::isVisible(); }
    // Where the panel was put. Qt's own geometry can keep a moment's position
    // (the window manager's frame before it moved there) when no later
    // configure corrects it; the panel is frameless and stays where it is put.
    QRect frame() const override { return placed_.value_or(geometry()); }
    void setFrame(const QRect& frame) override;
    double alpha() const override;
    void setAlpha(double alpha) override;
    void fadeTo(double alpha, std::chrono::milliseconds duration, std::function<void()> finished) override;
    void prepareForShow() override;
    void orderFrontWithoutActivating(const QString& activationToken) override;
    void orderOut() override;
    void makeKeyAndActivate() override;
    bool isKey() const override { return isActiveWindow(); }
    void resignKey() override;
    void setLocalKeyMonitor(KeyCapture::KeyHandler handler) override;
    std::uint32_t windowId() const override { return static_cast<std::uint32_t>(internalWinId()); }
    void refreshContent() override;
    SidebarSearchEditor* searchEditor() override;
    bool sendKeyEvent(const SidebarKeyEvent& event) override;
    void setPressMonitor(std::function<void()> handler) override;

    // The content now; replaced by refreshContent().
    SidebarRootView* rootView() const { return root_; }
    // How the panel's opacity is shown.
    WindowFade& fade() const { return *fade_; }

    // A key event as the sidebar's key router reads it.
    static SidebarKeyEvent keyEvent(const class QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void setAcceptsFocus(bool accepts);
    void markForWindowManager();
    void rebuildRoot();
    void updateEventFilter();

    QPointer<AppModel> model_;
    SidebarViewActions actions_;
    SidebarRootView* root_ = nullptr;
    KeyCapture::KeyHandler monitor_;
    std::function<void()> pressMonitor_;
    bool filtering_ = false;
    std::unique_ptr<SidebarSearchEditor> searchEditor_;
    QPointer<QLineEdit> editorField_;
    bool hintsMarked_ = false;
    std::unique_ptr<WindowFade> fade_;
    std::optional<QRect> placed_;
    int reassertsLeft_ = 0;
    // The launching desktop's token of the show, until the hide.
    QString activationToken_;
};

// The one-button alert of a missing keyboard permission; returns at once.
void showSidebarAccessibilityAlert(const QString& title, const QString& text);

}  // namespace kavra
