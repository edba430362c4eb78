#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kavra::test {

// A private headless GNOME compositor for one test process: mutter
// (--headless --wayland, one virtual monitor, its own XWayland) on a private
// session bus. As root both run as nobody (65534) with a private 0700
// XDG_RUNTIME_DIR and HOME; the bus also lets root in, so the test process
// and the application under test (root too) reach mutter's and the portals'
// services. mutter's seat has no keyboard until a key is pressed through its
// own RemoteDesktop D-Bus session, which start() does; the test types that
// way too (as GNOME's portal backend does). Everything is ended by process
// id when the session goes, and by the kernel when the test process dies.
// Not copyable. Main thread.
class MutterSession {
public:
    // Starts the bus and mutter, waits for the Wayland socket and XWayland,
    // and gives the seat its keyboard. On failure `error` says why (a missing
    // program names its Debian package) and nothing is left running.
    static std::unique_ptr<MutterSession> start(QString* error);
    ~MutterSession();
    MutterSession(const MutterSession&) = delete;
    MutterSession& operator=(const MutterSession&) = delete;

    // Starts the real portals, in the order they need: the bus's activation
    // environment, xdg-desktop-portal-gnome (its bus name awaited), then
    // xdg-desktop-portal (org.freedesktop.portal.Desktop awaited).
    bool startPortals(QString* error);

    // WAYLAND_DISPLAY as an absolute path, XWayland's DISPLAY and its
    // XAUTHORITY, the bus's address.
    QString waylandDisplay() const { return socketPath_; }
    QString x11Display() const { return x11Display_; }
    QString xauthority() const { return xauthority_; }
    QString busAddress() const { return busAddress_; }
    QString runtimeDir() const;
    QString homeDir() const;
    // Points this process's WAYLAND_DISPLAY, DISPLAY and XAUTHORITY at the
    // session (the X11 probes and xdotool then see XWayland).
    void exportEnvironment() const;
    // The variables an application of the session is started with.
    QHash<QString, QString> applicationEnvironment() const;

    bool isRunning() { return mutter_.isRunning(); }
    // mutter's own process (its compositing threads are its own).
    pid_t mutterPid() const { return mutter_.pid(); }

    // Starts `program` as the session's user in the session's environment
    // (plus `environment`, "NAME=value" each); the child is the caller's.
    bool startClient(ChildProcess& child, const QString& program, const QStringList& arguments,
                     ChildProcess::Output output = ChildProcess::Output::inherited, const QStringList& environment = {},
                     bool openInput = false) const;

    // Presses and lets go each chord in turn through mutter's RemoteDesktop
    // session: a chord is keysyms held together ("ctrl+v" as {Control_L, v}).
    // Keys reach the surface that has the keyboard. False when mutter
    // refused one.
    bool typeChord(const std::vector<unsigned>& keysyms);
    bool typeText(const QString& text);

    // Starts wl-copy putting `data` on the clipboard (under `mimeType`, or
    // as text); kept by the session until replaced.
    bool copy(const QByteArray& data, const QString& mimeType = {});
    // What wl-paste reads from the clipboard, byte for byte; none on failure.
    std::optional<QByteArray> paste(const QString& mimeType = {},
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) const;

    // Whether `name` has an owner on the session's bus.
    bool hasBusName(const QString& name) const;
    QByteArray log() const;

private:
    MutterSession() = default;
    // `asSessionUser` false: as the test's own user (the portal frontend,
    // which reads its callers' /proc/<pid>/root: nobody may not for root's).
    QStringList clientCommand(const QString& program, const QStringList& arguments, const QStringList& environment,
                              bool asSessionUser = true) const;
    bool makePrivateFolder(const QString& path) const;
    QString runnable(const QString& program) const;
    bool startRemoteDesktop(QString* error);
    bool waitForBusName(const QString& name, ChildProcess& owner, std::chrono::milliseconds timeout) const;

    QTemporaryDir scratch_{QStringLiteral("/tmp/kavra-mutter-XXXXXX")};
    bool asNobody_ = false;
    QString socketPath_;
    QString x11Display_;
    QString xauthority_;
    QString busAddress_;
    QString connectionName_;
    QString remoteSession_;
    ChildProcess bus_;
    ChildProcess mutter_;
    ChildProcess portalBackend_;
    ChildProcess portal_;
    std::vector<std::unique_ptr<ChildProcess>> copiers_;
};

}  // namespace kavra::test
