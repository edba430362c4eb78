#pragma once

#include "ChildProcess.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kavra::test {

// A private X desktop for one test process: Xvfb on a free display (it picks
// one itself through -displayfd), a scratch HOME and XDG tree, and openbox,
// started before the QGuiApplication and ended by process id however the
// test ends (and by the kernel when the test process dies).
class XServerHarness {
public:
    // Starts everything and points this process's environment at it
    // (DISPLAY, HOME, XDG_*, QT_QPA_PLATFORM=xcb). On failure `error` says why
    // (a missing program names its Debian package) and nothing is left running.
    // `xvfbArguments` go to Xvfb after the harness's own.
    static std::unique_ptr<XServerHarness> start(QString* error, const QStringList& xvfbArguments = {});
    ~XServerHarness();

    QString display() const { return display_; }
    // The scratch $XDG_DATA_HOME, for desktop entries of test applications.
    QString dataHome() const;
    QString scratchPath() const { return scratch_.path(); }

    // Starts the trayer tray host (a system tray for tray icons) and waits
    // until it owns the tray selection; false with `error` set otherwise.
    bool startTrayHost(QString* error);

    // Ends the tray host, openbox and Xvfb now (the destructor does it otherwise).
    void stop();

private:
    XServerHarness() = default;
    bool waitForWindowManager(std::chrono::milliseconds timeout);

    QTemporaryDir scratch_{QStringLiteral("/tmp/kavra-desktop-XXXXXX")};
    QString display_;
    ChildProcess xvfb_;
    ChildProcess openbox_;
    ChildProcess trayer_;
};

}  // namespace kavra::test
