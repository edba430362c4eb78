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
// known. Without a display every query answers none or false (one warning).
class X11Workspace final : public Workspace {
    Q_OBJECT
public:
    // Main thread. `entries` is shared with the other readers of desktop
    // entries, `icons` (the entry's icon; may be null) with the store, so
    // that an application's icon is drawn the same way by both.
    X11Workspace(std::shared_ptr<DesktopEntryIndex> entries, std::shared_ptr<const AppIconProviding> icons,
                 QObject* parent = nullptr);
    ~X11Workspace() override;

    bool isAvailable() const;

    std::optional<RunningApplication> frontmostApplication() const override;
    bool isOwn(const RunningApplication& app) const override;
    bool activate(const RunningApplication& app) override;
    bool isActive(const RunningApplication& app) const override;
    bool isTerminated(const RunningApplication& app) const override;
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
    void scheduleServeEvents() const;

    std::unique_ptr<Connection> x_;
    std::shared_ptr<DesktopEntryIndex> entries_;
    std::shared_ptr<const AppIconProviding> icons_;
    QSocketNotifier* notifier_ = nullptr;
    std::uint32_t lastActive_ = 0;
};

}  // namespace kavra
