#pragma once

#include "Models/ClipModels.h"

#include <QDialog>

#include <functional>

namespace kavra {

// Where a preview was opened from.
enum class PreviewOrigin { main, sidebar };

// The preview of one clip. Until the full preview lands this is a
// window-modal dialog with the clip's title and text. `onClose` runs once when
// it closes by any means (its button, Escape, the window's close). Main thread.
class PreviewDetailView final : public QDialog {
    Q_OBJECT

public:
    PreviewDetailView(const ClipListItem& item, PreviewOrigin origin, bool usesWindowSize,
                      std::function<void()> onClose, QWidget* parent = nullptr);

    std::int64_t eventId() const { return eventId_; }

protected:
    void done(int result) override;

private:
    std::int64_t eventId_;
    std::function<void()> onClose_;
};

}  // namespace kavra
