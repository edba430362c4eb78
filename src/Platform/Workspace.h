#pragma once

#include "Platform/PlatformClock.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavra {

// One application as its top-level window shows it.
struct RunningApplication {
    std::uint32_t window = 0;  // its top-level X11 (client) window; 0 for one without (a native Wayland window)
    // Tells its window from others where `window` cannot (a native Wayland
    // toplevel, numbered by the workspace that saw it); 0 when nothing more.
    // Only the workspace reads it: others ask it (Workspace::isSameApplication).
    std::uint64_t windowKey = 0;
    std::optional<std::int64_t> pid;          // _NET_WM_PID; a sandboxed app reports its namespace's pid
    std::optional<QString> bundleIdentifier;  // the desktop-entry id, e.g. "org.gnome.TextEditor"
    std::optional<QString> localizedName;     // the entry's name, else the window class; never the title
    std::optional<QByteArray> iconPNGData;    // 64-pixel PNG

    bool operator==(const RunningApplication&) const = default;
};

// The desktop as the application sees it: which application is in front,
// activating one, and revealing files. A QObject living on the main thread;
// every member is main-thread only.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    // The application of the active window; none when no window is active.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;

    // Whether the application is this process (one of our own windows).
    virtual bool isOwn(const RunningApplication& app) const = 0;

    // Whether two reports are of the same window's application; never when
    // either names no window (an application the desktop did not tell apart).
    static bool isSameApplication(const RunningApplication& a, const RunningApplication& b);

    // Asks the window manager to activate the application's window (our own
    // windows too). True when the request was sent; activation itself follows
    // asynchronously (isActive tells).
    virtual bool activate(const RunningApplication& app) = 0;

    // Whether its window is the active one now (read afresh).
    virtual bool isActive(const RunningApplication& app) const = 0;

    // Whether its window is gone.
    virtual bool isTerminated(const RunningApplication& app) const = 0;

    // Whether the window in front may be one it cannot see (a native window
    // on a Wayland desktop that lists no toplevels shows as none). A paste at
    // the cursor then needs no known destination: once our windows let go of
    // the keyboard, the compositor gives it back to the window that had it.
    virtual bool mayHideFront() const { return false; }

    // Whether one of our own windows has the keyboard now (read afresh).
    virtual bool ownWindowHasKeyboard() const {
        const std::optional<RunningApplication> front = frontmostApplication();
        return front && isOwn(*front);
    }

    // Gives the keyboard to a window another client made transient for our
    // `window` (a desktop's question placed over it) where the compositor
    // left the keyboard with ours; false when there is no such window or it
    // has the keyboard already. Main thread.
    virtual bool activateQuestionOver(std::uint32_t window) {
        (void)window;
        return false;
    }

    // Its window's frame in root coordinates, window-manager decorations
    // included; none when the window is gone.
    virtual std::optional<QRect> focusedWindowFrame(const RunningApplication& app) const = 0;

    // The applications of the managed windows, in the window manager's order.
    virtual QList<RunningApplication> runningApplications() const = 0;

    // Shows a local file or folder in the file manager, selected when the
    // file manager can (else its folder is opened). False for paths that are
    // not local or do not exist, or when nothing could be opened.
    virtual bool reveal(const QString& path) = 0;

    // The preview's file actions. Each takes local absolute paths, never
    // touches the file system on the calling thread and returns at once; the
    // outcome is not reported. False when a path is not local and absolute.
    // Shows all the paths selected in the file manager (else opens the
    // folder the first one is in).
    virtual bool revealPaths(const QStringList& paths) = 0;
    // Opens a file-manager window on the folder, nothing selected.
    virtual bool openFolder(const QString& path) = 0;
    // Opens the file with the desktop's default application for its type.
    // The caller has made sure it is no program or desktop entry.
    virtual bool openFile(const QString& path) = 0;

signals:
    // Another window became active (a moment with no active window, as
    // window managers pass through while switching, is not reported; where
    // a window we cannot see takes the keyboard, an application with no
    // window and no identity is).
    // `time` is when it was seen, on the clock of the clipboard snapshots.
    void applicationActivated(const kavra::RunningApplication& app, kavra::PlatformClock::time_point time);
};

}  // namespace kavra

Q_DECLARE_METATYPE(kavra::RunningApplication)
