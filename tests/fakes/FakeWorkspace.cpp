/*
 * Scripts the desktop from containers the test fills, and logs requests so that the test can check
 * them. The front application links the methods: activate() moves it through setFrontmost(), and
 * isActive() compares against it.
 */
#include "fakes/FakeWorkspace.h"

namespace kavra::test {

bool FakeWorkspace::activate(const RunningApplication& app) {
    activationRequests.append(app);
    // True is returned even when the request is ignored or the window is terminated, so a caller
    // learns from isActive() whether it took effect.
    if (activation == Activation::takesEffect && !terminatedWindows.contains(app.window)) setFrontmost(app);
    return true;
}

bool FakeWorkspace::isActive(const RunningApplication& app) const {
    return frontmost_ && frontmost_->window == app.window && frontmost_->windowKey == app.windowKey;
}

std::optional<QRect> FakeWorkspace::focusedWindowFrame(const RunningApplication& app) const {
    if (terminatedWindows.contains(app.window) || !frames.contains(app.window)) return std::nullopt;
    return frames.value(app.window);
}

bool FakeWorkspace::reveal(const QString& path) {
    revealedPaths.append(path);
    return true;
}

bool FakeWorkspace::revealPaths(const QStringList& paths) {
    fileActions.append(QStringLiteral("reveal ") + paths.join(QLatin1Char('|')));
    return true;
}

bool FakeWorkspace::openFolder(const QString& path) {
    fileActions.append(QStringLiteral("folder ") + path);
    return true;
}

bool FakeWorkspace::openFile(const QString& path) {
    fileActions.append(QStringLiteral("open ") + path);
    return true;
}

void FakeWorkspace::setFrontmost(const std::optional<RunningApplication>& app) {
    frontmost_ = app;
    // The front is stored before the signal, so a slot that calls isActive() already sees the new
    // application.
    if (app) emit applicationActivated(*app, PlatformClock::now());
}

}  // namespace kavra::test
