#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kavra::test {

// A private headless KDE Plasma session for one test process: KWin
// (`kwin_wayland --virtual --xwayland --no-lockscreen`) with its own
// XWayland, a private session bus, and the desktop portal with KDE's backend
// on it (xdg-desktop-portal-kde, then xdg-desktop-portal, started in that
// order once the bus's activation environment is set). As root everything
// but the portal frontend runs as nobody (65534) with a private XDG_RUNTIME_DIR and a fresh HOME (a
// finished session's shortcuts stay in KDE's shortcut store otherwise); the
// bus and KWin's XWayland let root in too, so the code under test connects
// from the test process. The frontend runs as root: it reads its callers'
// /proc/<pid>/root, which nobody may not for a caller of root's. Debian's kwin_wayland carries a file capability that containers
// refuse: a copy without it runs. Everything is ended by process id when the
// session goes, and by the kernel when the test process dies. Not copyable.
// Main thread.
class KWinSession {
public:
    struct Options {
        // The portal frontend and KDE's backend on the session's bus.
        bool portals = true;
    };

    // Starts KWin (and the portals) and waits until its Wayland socket and
    // XWayland accept connections (and the portals own their bus names). On
    // failure `error` says why (a missing program names its Debian package)
    // and nothing is left running.
    static std::unique_ptr<KWinSession> start(QString* error, Options options);
    ~KWinSession();
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    // WAYLAND_DISPLAY as an absolute path, KWin's XWayland display (":N"),
    // the session bus's address and a connection of this process to it.
    QString waylandDisplay() const { return socketPath_; }
    QString xDisplay() const { return xDisplay_; }
    QString busAddress() const { return busAddress_; }
    QDBusConnection bus() const;
    QString runtimeDir() const;
    QString homeDir() const;
    // A file of the session's logs (KWin's, the portals'), for a failure report.
    QByteArray logs() const;

    bool isRunning() { return kwin_.isRunning(); }

    // Starts `program` as the session's user in the session's environment
    // (plus `environment`, "NAME=value" each); the child is the caller's.
    bool startClient(ChildProcess& child, const QString& program, const QStringList& arguments,
                     ChildProcess::Output output = ChildProcess::Output::inherited,
                     std::optional<QByteArray> stdinData = std::nullopt, const QStringList& environment = {}) const;

    // A named pipe the session's user reads, made in the session's folder.
    QString makePipe(const QString& name) const;

    // What wl-paste reads from the clipboard (its choice of text, or
    // `mimeType`), byte for byte; none on failure or after `timeout`.
    std::optional<QByteArray> paste(const QString& mimeType = {},
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) const;

private:
    KWinSession() = default;
    // `asSessionUser` false: as this process's user, in the session's environment.
    QStringList clientCommand(const QString& program, const QStringList& arguments, const QStringList& environment,
                              bool asSessionUser = true) const;
    bool makePrivateFolder(const QString& path) const;
    bool handOver(const QString& path) const;
    QString runnable(const QString& program) const;
    bool letRootIn() const;
    bool startPortals(QString* error);
    bool waitForName(const QString& name, ChildProcess& owner) const;

    QTemporaryDir scratch_{QStringLiteral("/tmp/kavra-kwin-XXXXXX")};
    bool asNobody_ = false;
    QString socketPath_;
    QString xDisplay_;
    QString busAddress_;
    QString busName_;
    ChildProcess bus_;
    ChildProcess kwin_;
    ChildProcess portalBackend_;
    ChildProcess portal_;
};

}  // namespace kavra::test
