/*
 * Gives callers one way to reach the preview window without depending on its class. shared()
 * returns the installed presenter or else an object whose actions do nothing, so callers need no
 * null check.
 */
#include "ViewModels/PreviewPresenting.h"

namespace kavra {
namespace {

// Before the widgets install the window (and in the model's own tests).
class NoPreviewWindow final : public PreviewPresenting {
public:
    void present(const ClipListItem&, AppModel&, PreviewPresentationOrigin) override {}
    void toggle(const ClipListItem&, AppModel&, PreviewPresentationOrigin) override {}
    void dismiss() override {}
    bool isVisible() const override { return false; }
    bool isKeyWindow() const override { return false; }
    bool isEditingFieldEditor() const override { return false; }
    void focusForUserInteraction() override {}
    void lowerPanel() override {}
};

NoPreviewWindow& noPreviewWindow() {
    static NoPreviewWindow none;
    return none;
}

// Returns the pointer by reference so that install can assign through it; it starts out null.
PreviewPresenting*& installed() {
    static PreviewPresenting* presenter = nullptr;
    return presenter;
}

}  // namespace

PreviewPresenting& PreviewPresenting::shared() {
    PreviewPresenting* presenter = installed();
    return presenter ? *presenter : noPreviewWindow();
}

// Takes no ownership: the presenter must stay alive while installed. Passing null brings back the
// do-nothing object, and the returned pointer lets a caller restore the previous one.
PreviewPresenting* PreviewPresenting::install(PreviewPresenting* presenter) {
    PreviewPresenting* previous = installed();
    installed() = presenter;
    return previous;
}

}  // namespace kavra
