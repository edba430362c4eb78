#pragma once

#include "Platform/Workspace.h"

#include <memory>

class QSocketNotifier;

namespace kavra {

class AppIconProviding;
class DesktopEntryIndex;

// The X11 desktop through EWMH, on a connection of its own to $DISPLAY whose
// events (the root window's _NET_ACTIVE_WINDOW changes) are served on the
// main thread by a QSocketNotifier. Applications are resolved to desktop
// entries: the id is _GTK_APPLICATION_ID, else the entry whose StartupWMClass
// is the WM_CLASS class or instance, else an entry id equal to either
// (ignoring case), else the class; the name is the entry's (localized) Name,
// else the class; the icon the entry's, else _NET_WM_ICON. A window without
// WM_CLASS has no id and no icon, and its executable's name when its pid is
// known. On XWayland (a Wayland session without a list of its windows) the
// active window counts as in front only while it has the X input focus: a
// native window with the keyboard leaves none in front, reported as an
// activation of no application. Without a display every query answers none
// or false (one warning).
class X11Workspace final : public Workspace {
    Q_OBJECT
public:
    // Main thread. `entries` is shared with the other readers of desktop
    // entries, `icons` (the entry's icon; may be null) with the store, so
    // that an application's icon is drawn the same way by both.
    // `onXWayland`: $DISPLAY is the XWayland of a Wayland session whose
    // windows we cannot list (Xwayland 22 announces itself by no extension).
    X11Workspace(std::shared_ptr<DesktopEntryIndex> entries, std::shared_ptr<const AppIconProviding> icons,
                 bool onXWayland = false, QObject* parent = nullptr);
    ~X11Workspace() override;

    bool isAvailable() const;

    std::optional<RunningApplication> frontmostApplication() const override;
    bool isOwn(const RunningApplication& app) const override;
    bool activate(const RunningApplication& app) override;
    bool isActive(const RunningApplication& app) const override;
    bool isTerminated(const RunningApplication& app) const override;
    // On XWayland: native windows are not X11 windows.
    bool mayHideFront() const override { return xwayland_; }
    bool ownWindowHasKeyboard() const override;
    bool activateQuestionOver(std::uint32_t window) override;
    std::optional<QRect> focusedWindowFrame(const RunningApplication& app) const override;
    QList<RunningApplication> runningApplications() const override;
    bool reveal(const QString& path) override;
    bool revealPaths(const QStringList& paths) override;
    bool openFolder(const QString& path) override;
    bool openFile(const QString& path) override;

    // The application of one window (as frontmostApplication resolves it).
    std::optional<RunningApplication> applicationForWindow(std::uint32_t window) const;

private:
    struct Connection;
    void serveEvents();
    std::uint32_t activeWindow() const;
    // The active window while it is in front: on XWayland only while it has
    // the keyboard; 0 when none is.
    std::uint32_t frontWindow() const;
    void scheduleServeEvents() const;

    std::unique_ptr<Connection> x_;
    std::shared_ptr<DesktopEntryIndex> entries_;
    std::shared_ptr<const AppIconProviding> icons_;
    QSocketNotifier* notifier_ = nullptr;
    std::uint32_t lastActive_ = 0;
    bool xwayland_ = false;
};

}  // namespace kavra
