#pragma once

#include "ChildProcess.h"
#include "XServerHarness.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <thread>

namespace kavra::test {

// The X desktop of this test process.
XServerHarness& desktop();

// Polls `condition` (serving Qt events between polls) until it holds or the
// time-out passes; whether it held.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        QCoreApplication::processEvents();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// `xclip` puts `text` on the CLIPBOARD (as UTF8_STRING, or under `target`)
// and returns once it owns it; false when xclip failed.
inline bool xclipCopy(const QByteArray& text, const QString& target = QString()) {
    QStringList args{QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")};
    if (!target.isEmpty()) args << QStringLiteral("-t") << target;
    return runProgram(QStringLiteral("xclip"), args, text) == 0;
}

// What `xclip -o` reads from the CLIPBOARD under `target`; none on failure.
// Serves Qt events meanwhile, since our own clipboard is served by them.
inline std::optional<QByteArray> xclipPaste(const QString& target) {
    ChildProcess xclip;
    if (!xclip.start(QStringLiteral("xclip"),
                     {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                      QStringLiteral("-t"), target},
                     ChildProcess::Output::captured))
        return std::nullopt;
    std::optional<QByteArray> out;
    waitUntil([&] { return (out = xclip.readAll(std::chrono::milliseconds(5))).has_value(); });
    if (xclip.wait(std::chrono::milliseconds(2000)) != 0) return std::nullopt;
    return out;
}

// Runs xdotool with `arguments`; its exit status, -1 when it did not run.
inline int xdotool(const QStringList& arguments) {
    return runProgram(QStringLiteral("xdotool"), arguments).value_or(-1);
}

// The time since `start`, for the lanes' figures.
inline std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// The active window's id as xdotool prints it; empty when there is none.
inline QString activeWindow() {
    QByteArray output;
    if (runProgram(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, std::nullopt,
                   std::chrono::milliseconds(5000), &output) != 0)
        return {};
    return QString::fromLatin1(output.trimmed());
}

// The whole of a file; empty when it cannot be read.
inline QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Paths of the helper programs, set by the build.
QString helperPath(const char* name);

// Runs xdotool with `arguments` while serving Qt events: keys taken by the
// sidebar's keyboard grab are answered on the main thread, and one blocked
// on xdotool counts as stalled and lets them pass on. Its exit status, -1
// when it did not run or end within `timeout`.
inline int xdotoolServingEvents(const QStringList& arguments,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
    ChildProcess child;
    if (!child.start(QStringLiteral("xdotool"), arguments)) return -1;
    std::optional<int> status;
    const bool ended = waitUntil(
        [&] {
            status = child.wait(std::chrono::milliseconds(0));
            return status.has_value() || child.pid() <= 0;
        },
        timeout);
    return ended && status ? *status : -1;
}

// Starts kavra_clipboard_owner with these targets and waits until it holds the
// clipboard (making a 200 MB offer took up to 48 s on a machine loaded four times
// over); a process that is not running when it did not get there.
inline ChildProcess startClipboardOwner(const QStringList& arguments) {
    ChildProcess owner;
    if (!owner.start(helperPath("kavra_clipboard_owner"), arguments, ChildProcess::Output::captured) ||
        owner.readLine(std::chrono::milliseconds(90000)) != QByteArray("owned"))
        owner.stop(std::chrono::milliseconds(0));
    return owner;
}

// Starts a helper window program and waits for its "ready <window id>" line;
// the window's id, empty when it did not come up.
inline QString startHelperWindow(ChildProcess& process, const char* helper, const QStringList& arguments) {
    if (!process.start(helperPath(helper), arguments, ChildProcess::Output::captured)) return {};
    const auto ready = process.readLine(std::chrono::milliseconds(30000));
    if (!ready || !ready->startsWith("ready ")) return {};
    return QString::fromLatin1(ready->mid(6).trimmed());
}

// How a test waits for xdotool: blocked, or serving its own events meanwhile
// (a window hosted in the test process must answer the X server).
enum class XdotoolWait { blocking, servingEvents };

// Activates `window` and waits until it is the active one; whether it is
// within `bound`. The window manager may drop a request (one sent before it
// manages the window) or another client may take the focus back (a client
// just launched brings itself to the front for a while): the request is made
// again every two seconds until the window is active.
inline bool activateWindow(const QString& window, XdotoolWait wait = XdotoolWait::blocking,
                           std::chrono::milliseconds bound = std::chrono::milliseconds(30000)) {
    const QStringList arguments{QStringLiteral("windowactivate"), window};
    const auto deadline = std::chrono::steady_clock::now() + bound;
    do {
        const int status = wait == XdotoolWait::servingEvents ? xdotoolServingEvents(arguments) : xdotool(arguments);
        if (status == 0 && waitUntil([&] { return activeWindow() == window; }, std::chrono::milliseconds(2000)))
            return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace kavra::test
