#pragma once

#include "Platform/Workspace.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace kavra::test {

// A scripted desktop: the test says which application is in front (which
// emits applicationActivated), which windows are ours or gone, their frames,
// and whether activation requests take effect. Main thread.
class FakeWorkspace final : public Workspace {
public:
    enum class Activation { takesEffect, ignored };

    std::optional<RunningApplication> frontmostApplication() const override { return frontmost_; }
    bool isOwn(const RunningApplication& app) const override {
        return ownWindows.contains(app.window) || (app.windowKey && ownWindowKeys.contains(app.windowKey));
    }
    bool activate(const RunningApplication& app) override;
    bool isActive(const RunningApplication& app) const override;
    bool isTerminated(const RunningApplication& app) const override { return terminatedWindows.contains(app.window); }
    bool mayHideFront() const override { return hidesFront; }
    std::optional<QRect> focusedWindowFrame(const RunningApplication& app) const override;
    QList<RunningApplication> runningApplications() const override { return running; }
    bool reveal(const QString& path) override;
    bool revealPaths(const QStringList& paths) override;
    bool openFolder(const QString& path) override;
    bool openFile(const QString& path) override;

    // Makes `app` the frontmost application and, when there is one, emits applicationActivated.
    void setFrontmost(const std::optional<RunningApplication>& app);

    Activation activation = Activation::takesEffect;
    // A desktop whose native windows it cannot see (a front shown as none).
    bool hidesFront = false;
    QSet<std::uint32_t> ownWindows;
    QSet<std::uint64_t> ownWindowKeys;  // of applications with no X11 window
    QSet<std::uint32_t> terminatedWindows;
    QHash<std::uint32_t, QRect> frames;
    QList<RunningApplication> running;
    QList<RunningApplication> activationRequests;
    QStringList revealedPaths;
    // The preview's file actions in order: "reveal <paths joined by |>",
    // "folder <path>", "open <path>".
    QStringList fileActions;

private:
    std::optional<RunningApplication> frontmost_;
};

}  // namespace kavra::test
