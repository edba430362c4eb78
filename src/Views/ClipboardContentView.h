#pragma once

#include "ViewModels/ClipboardContentSnapshot.h"

#include <QDialog>

#include <functional>

namespace kavra {

// The pasteboard inspector: the types the clipboard offered and their sizes,
// in a window-modal dialog of 720 by 540. `onClose` runs once when it closes
// by any means. Main thread.
class ClipboardContentView final : public QDialog {
    Q_OBJECT

public:
    ClipboardContentView(const ClipboardContentSnapshot& snapshot, std::function<void()> onClose,
                         QWidget* parent = nullptr);

protected:
    void done(int result) override;

private:
    std::function<void()> onClose_;
};

}  // namespace kavra
