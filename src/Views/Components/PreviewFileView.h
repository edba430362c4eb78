#pragma once

#include "Models/ClipModels.h"
#include "Views/Components/PreviewVideoPlayer.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace kavra {

class Workspace;

// The Preview tab's body for a clip of file references: the path and its
// "View in file manager" and "Open" buttons, or the list of several files,
// or "File not available."; a video file gets an inline player. It never
// touches the files on the GUI thread. A newer item of the same clip is
// handed in place. Main thread.
class PreviewFileView final : public QWidget {
    Q_OBJECT

public:
    explicit PreviewFileView(const ClipListItem& item, QWidget* parent = nullptr);
    ~PreviewFileView() override;

    void setItem(const ClipListItem& item);
    const ClipListItem& item() const { return item_; }

    // The file known to be at hand; none until resolved.
    std::optional<QUrl> resolvedURL() const { return resolvedURL_; }
    // The player while one is shown: made when the view shows, released when
    // it hides, and made anew for another file.
    PreviewVideoPlayer* player() const { return player_; }

    // The desktop the reveal and open actions go to; none: they do nothing.
    void setWorkspace(std::shared_ptr<Workspace> workspace);

signals:
    // An Open has been decided off the GUI thread and handed on (tests wait).
    void openHandled();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void resolveCurrentFileIfNeeded(bool reset);
    void ensureLocal(const QUrl& url, const std::function<void(std::optional<QUrl>)>& completion);
    void revealSingle(const QUrl& url);
    void revealAll(const QStringList& paths);
    void open(const QUrl& url);
    void updatePlayer();
    // Stops showing the player; its decoder goes at the next turn.
    void releasePlayer();

    ClipListItem item_;
    std::shared_ptr<Workspace> workspace_;
    std::optional<QUrl> resolvedURL_;
    std::optional<QUrl> resolvedURLSource_;
    QUuid resolutionToken_ = QUuid::createUuid();
    QVBoxLayout* column_;  // inside a scroll area
    QPointer<QWidget> content_;
    QPointer<PreviewVideoPlayer> player_;
    QWidget* playerSlot_;
    std::uint64_t languageObserver_ = 0;
};

}  // namespace kavra
