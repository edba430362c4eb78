#pragma once

#include "Models/ClipModels.h"
#include "ViewModels/PreviewPresenting.h"

#include <QWidget>

#include <functional>

namespace kavra {

class AppModel;

// The preview of one clip, shown in the main window's preview sheet (origin
// main, usesWindowSize false: a fixed size from the primary screen) and as the
// whole content of the floating preview window (usesWindowSize true: it fills
// the window). `onClose` closes the preview; the creator decides how. Main thread.
class PreviewDetailView : public QWidget {
    Q_OBJECT

public:
    PreviewDetailView(AppModel& model, const ClipListItem& item, PreviewPresentationOrigin origin, bool usesWindowSize,
                      std::function<void()> onClose, QWidget* parent = nullptr);
    ~PreviewDetailView() override;

    // Takes a new item of the same clip in place (the fully loaded one): the
    // view and its state stay. Another clip takes a new view.
    void setItem(const ClipListItem& item);
    const ClipListItem& item() const { return item_; }
    std::int64_t eventId() const { return item_.id; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuildBody();

    AppModel& model_;
    ClipListItem item_;
    PreviewPresentationOrigin origin_;
    bool usesWindowSize_;
    std::function<void()> onClose_;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
};

}  // namespace kavra
