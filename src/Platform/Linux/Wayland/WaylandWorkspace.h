#pragma once

#include "Platform/Workspace.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace kavra {

class AppIconProviding;
class DesktopEntryIndex;
struct DesktopEntry;
class WaylandConnection;

// The desktop on Wayland, where our own windows are X11 windows through
// XWayland: the application in front is the compositor's activated toplevel
// (zwlr_foreign_toplevel_manager_v1, on a connection and loop thread of our
// own), its app id resolved to a desktop entry as a window class is (the
// entry of that id, else the one whose StartupWMClass or id is it); where
// the compositor lists no toplevels, there is no application in front rather
// than a wrong one. Such an application has no X11 window: activating it
// asks the compositor to activate its toplevel for our seat (the one the
// user had in front last, when it has several). Each toplevel is told apart
// by a number of its own (RunningApplication::windowKey); one whose app id
// is ours (our X11 windows' class, as the compositor names XWayland windows,
// or the desktop entry it resolves to) is our own. Everything else (our
// windows, X11 windows' activation, frames, files) is the X11 workspace's.
// When the compositor goes away, the X11 workspace answers for all. Main thread.
class WaylandWorkspace final : public Workspace {
    Q_OBJECT
public:
    // `x11` answers for everything but the front; `socket` as WaylandConnection takes it.
    WaylandWorkspace(std::shared_ptr<Workspace> x11, std::shared_ptr<DesktopEntryIndex> entries,
                     std::shared_ptr<const AppIconProviding> icons, const QString& socket = {},
                     QObject* parent = nullptr);
    ~WaylandWorkspace() override;

    // Whether the compositor lists its toplevels (the front is known).
    bool tracksToplevels() const;

    std::optional<RunningApplication> frontmostApplication() const override;
    bool isOwn(const RunningApplication& app) const override;
    bool activate(const RunningApplication& app) override;
    bool isActive(const RunningApplication& app) const override;
    bool isTerminated(const RunningApplication& app) const override;
    bool mayHideFront() const override;
    bool ownWindowHasKeyboard() const override;
    bool activateQuestionOver(std::uint32_t window) override;
    std::optional<QRect> focusedWindowFrame(const RunningApplication& app) const override;
    QList<RunningApplication> runningApplications() const override;
    bool reveal(const QString& path) override;
    bool revealPaths(const QStringList& paths) override;
    bool openFolder(const QString& path) override;
    bool openFile(const QString& path) override;

    // The application an app id names (bundle identifier, name, icon).
    RunningApplication applicationForAppId(const QString& appId) const;

private:
    struct Toplevels;
    std::optional<DesktopEntry> entryForAppId(const QString& appId) const;
    // The app id of a toplevel `app` stands for; none for an X11 window.
    std::optional<QString> toplevelAppId(const RunningApplication& app) const;
    void onActivated(const QString& appId, std::uint64_t key, PlatformClock::time_point time);
    void onNoneActive();
    void onLost();

    std::shared_ptr<Workspace> x11_;
    std::shared_ptr<DesktopEntryIndex> entries_;
    std::shared_ptr<const AppIconProviding> icons_;
    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<Toplevels> toplevels_;  // on the connection's loop thread
    std::optional<RunningApplication> front_;
    QStringList toplevelAppIds_;  // the loop thread's list as last announced
    bool lost_ = false;
};

}  // namespace kavra
