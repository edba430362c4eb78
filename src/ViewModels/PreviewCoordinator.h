#pragma once

#include "Models/ClipModels.h"

#include <optional>

namespace kavra {

class AppModel;

// Where a preview was opened; it decides which results the preview's
// history-around actions address.
enum class PreviewPresentationOrigin { main, sidebar };

// The process-wide owner of the floating preview. The preview window comes
// with its own work; until then nothing is shown, no window is reported, and
// the coordinator records what it was asked. Main thread.
class PreviewCoordinator {
public:
    static PreviewCoordinator& shared();

    // Opens the preview on `item`, or shows `item` in the open preview.
    void present(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin);
    // Dismisses a visible preview, else presents `item`.
    void toggle(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin);
    // Closes the floating preview and forgets its item; safe without one.
    void dismiss();

    // The preview window exists and is shown.
    bool isVisible() const { return false; }
    // The preview window has the keyboard focus.
    bool isKeyWindow() const { return false; }
    // A text field inside the preview is being edited.
    bool isEditingFieldEditor() const { return false; }

    // Brings the preview window forward and gives it the keyboard, so that a
    // field inside it can be typed into; nothing without a window.
    void focusForUserInteraction() {}
    // Drops the preview window to the normal level (before the file manager
    // comes up); nothing without a window.
    void lowerPanel() {}

    // What callers can observe until the window exists.
    struct Presentation {
        qint64 itemId = 0;
        PreviewPresentationOrigin origin = PreviewPresentationOrigin::main;
    };
    int dismissCount() const { return dismissCount_; }
    int presentCount() const { return presentCount_; }
    const std::optional<Presentation>& lastPresentation() const { return lastPresentation_; }

private:
    int dismissCount_ = 0;
    int presentCount_ = 0;
    std::optional<Presentation> lastPresentation_;
};

}  // namespace kavra
