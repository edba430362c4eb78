#pragma once

#include "Models/ClipModels.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace kavra {

// The header of a clip's preview: the clip's icon and one-line title, a
// trailing slot for the embedding view's own buttons, and a close button
// ("Close Preview") that runs `onClose`. Main thread.
class PreviewMetaView : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of `trailing` (may be null).
    PreviewMetaView(const ClipListItem& item, std::function<void()> onClose, QWidget* trailing,
                    QWidget* parent = nullptr);

    // Takes a new item in place; the trailing content stays.
    void setItem(const ClipListItem& item);

    // A file clip's title, else the source application's name, else the title.
    static QString title(const ClipListItem& item);

protected:
    bool event(QEvent* event) override;

private:
    void restyle();

    ClipListItem item_;
    std::function<void()> onClose_;
    QLabel* icon_;
    QLabel* title_;
    QToolButton* close_;
};

}  // namespace kavra
