#pragma once

#include "Models/ClipModels.h"
#include "ViewModels/PreviewPresenting.h"

#include <QObject>

namespace kavra {

// The clip shown by one presentation of the preview window. A new session
// is made at every presentation that is not a repeat; its origin is fixed.
// Main thread.
class PreviewWindowSession final : public QObject {
    Q_OBJECT

public:
    PreviewWindowSession(ClipListItem item, PreviewPresentationOrigin origin, QObject* parent = nullptr)
        : QObject(parent), item_(std::move(item)), origin_(origin) {}

    const ClipListItem& item() const { return item_; }
    // Replaces the shown clip (a repeat or a hydration); emits itemChanged.
    void setItem(const ClipListItem& item);
    PreviewPresentationOrigin origin() const { return origin_; }

signals:
    void itemChanged();

private:
    ClipListItem item_;
    const PreviewPresentationOrigin origin_;
};

}  // namespace kavra
