#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kavra::test {

// A private headless Wayland compositor (sway, no outputs but a virtual one,
// no input devices) for one test process; a suite shares one (SwaySuite.h). sway refuses to run as root, so as
// root it runs as nobody (65534) with a private 0700 XDG_RUNTIME_DIR and HOME
// of that user; the clients that stand for other applications (wl-copy,
// wl-paste, foot…) run as that user too. Root reaches the user's socket, so
// the code under test connects from the test process itself. sway and every
// client are ended by process id when the session goes, and by the kernel
// when the test process dies. Not copyable. Main thread.
class SwaySession {
public:
    // Starts sway and waits until its socket accepts a connection. On
    // failure `error` says why (a missing program names its Debian package)
    // and nothing is left running. `configLines` adds lines to sway's
    // configuration (a user's key bindings), `environment` ("NAME=value"
    // each) to sway's own environment, which its `exec` commands inherit.
    static std::unique_ptr<SwaySession> start(QString* error, const QStringList& configLines = {},
                                              const QStringList& environment = {});
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // For clients of the session: WAYLAND_DISPLAY as an absolute path (so a
    // client of ours needs no XDG_RUNTIME_DIR of the user) and the user's
    // XDG_RUNTIME_DIR.
    QString waylandDisplay() const { return socketPath_; }
    QString runtimeDir() const;
    // The session user's HOME (private to that user).
    QString homeDir() const;
    // Points this process's WAYLAND_DISPLAY at the session.
    void exportEnvironment() const;

    pid_t pid() const { return sway_.pid(); }
    bool isRunning() { return sway_.isRunning(); }

    // Starts `program` as the session's user in the session's environment
    // (plus `environment`, "NAME=value" each); the child is the caller's.
    bool startClient(ChildProcess& child, const QString& program, const QStringList& arguments,
                     ChildProcess::Output output = ChildProcess::Output::inherited,
                     std::optional<QByteArray> stdinData = std::nullopt, const QStringList& environment = {}) const;

    // Starts `program` as startClient does, its standard input left open for
    // ChildProcess::finishInput.
    bool startClientWithOpenInput(ChildProcess& child, const QString& program, const QStringList& arguments,
                                  ChildProcess::Output output = ChildProcess::Output::inherited) const;

    // Starts wl-copy putting `data` on the clipboard (under `mimeType`, or
    // as text); it serves it until replaced (then it ends) and is kept by the
    // session meanwhile. A test waits for what the copy should bring about.
    // False when it could not be started.
    bool copy(const QByteArray& data, const QString& mimeType = {});

    // What wl-paste reads from the clipboard (under `mimeType`, or its
    // choice of text), byte for byte; none on failure or after `timeout`.
    std::optional<QByteArray> paste(const QString& mimeType = {},
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) const;

    // The types the clipboard offers (wl-paste --list-types); none when empty.
    std::optional<QStringList> types() const;

    // Runs swaymsg with `arguments` against the session; its exit status.
    int swaymsg(const QStringList& arguments, QByteArray* output = nullptr) const;

    // Ends sway now, by its process id (the clients lose their connection).
    void kill();
    // Ends sway and starts it again in the same folders, as a compositor
    // that restarts does: its socket is found again (the same name where
    // the old one was taken away). False with `error` set when it did not start.
    bool restart(QString* error);

    // For the next test of a shared session: ends the copies copy() serves,
    // clears the clipboard and the primary selection and waits until both
    // are empty and no window is left (the earlier test's clients ended).
    // False with `error` set when that did not come about.
    bool reset(QString* error);

private:
    SwaySession() = default;
    QStringList clientCommand(const QString& program, const QStringList& arguments,
                              const QStringList& environment) const;
    bool makePrivateFolder(const QString& path) const;
    QString runnable(const QString& program) const;
    bool launch(QString* error);

    QTemporaryDir scratch_{QStringLiteral("/tmp/kavra-sway-XXXXXX")};
    bool asNobody_ = false;
    QString config_;
    QStringList environment_;
    QString socketPath_;
    QString swaySocket_;
    ChildProcess sway_;
    std::vector<std::unique_ptr<ChildProcess>> copiers_;
};

}  // namespace kavra::test
