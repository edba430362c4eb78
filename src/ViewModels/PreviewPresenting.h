#pragma once

#include "Models/ClipModels.h"

namespace kavra {

class AppModel;

// Where a preview was opened; it decides which results the preview's
// history-around actions address.
enum class PreviewPresentationOrigin { main, sidebar };

// What the model, the sidebar manager and the sidebar's list ask of the
// floating preview window. The window itself is a widget
// (Application/PreviewCoordinator), which installs itself here; until one is
// installed nothing is shown and no window is reported. Main thread.
class PreviewPresenting {
public:
    virtual ~PreviewPresenting() = default;

    // Opens the preview on `item`, or shows `item` in the open preview.
    virtual void present(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin) = 0;
    // Dismisses a visible preview, else presents `item`.
    virtual void toggle(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin) = 0;
    // Closes the floating preview and forgets its item; safe without one.
    virtual void dismiss() = 0;

    // The preview window exists and is shown.
    virtual bool isVisible() const = 0;
    // The preview window has the keyboard focus.
    virtual bool isKeyWindow() const = 0;
    // A text field inside the preview is being edited.
    virtual bool isEditingFieldEditor() const = 0;

    // Brings the preview window forward and gives it the keyboard, so that a
    // field inside it can be typed into; nothing without a window.
    virtual void focusForUserInteraction() = 0;
    // Drops the preview window to the normal level (before the file manager
    // comes up); nothing without a window.
    virtual void lowerPanel() = 0;

    // The installed presenter, else one that shows nothing.
    static PreviewPresenting& shared();
    // Makes `presenter` the shared one (null: the one that shows nothing) and
    // returns the one it replaces. The caller keeps ownership.
    static PreviewPresenting* install(PreviewPresenting* presenter);
};

}  // namespace kavra
