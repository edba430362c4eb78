/*
 * Stands in for the floating preview by keeping a visibility flag and counters instead of showing
 * a window. Construction swaps it in as the shared presenter and destruction puts the earlier one
 * back, so nested instances must be destroyed in reverse order.
 */
#pragma once

#include "ViewModels/PreviewPresenting.h"

#include <optional>

namespace kavra::test {

// Records what the floating preview was asked and installs itself as the
// shared presenter for its lifetime. Main thread.
class FakePreviewPresenter final : public PreviewPresenting {
public:
    struct Presentation {
        qint64 itemId = 0;
        PreviewPresentationOrigin origin = PreviewPresentationOrigin::main;
    };

    FakePreviewPresenter() : previous_(install(this)) {}
    ~FakePreviewPresenter() override { install(previous_); }
    // A copy would put the earlier presenter back when destroyed, while the original is still in
    // use.
    FakePreviewPresenter(const FakePreviewPresenter&) = delete;
    FakePreviewPresenter& operator=(const FakePreviewPresenter&) = delete;

    void present(const ClipListItem& item, AppModel&, PreviewPresentationOrigin origin) override {
        ++presentCount;
        lastPresentation = Presentation{.itemId = item.id, .origin = origin};
        visible = true;
    }
    // Goes through present() and dismiss(), so a toggle shows up in their counters as well.
    void toggle(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin) override {
        if (visible)
            dismiss();
        else
            present(item, model, origin);
    }
    void dismiss() override {
        // Counted even when nothing is visible, so the counter tells calls, not actual closings.
        ++dismissCount;
        visible = false;
    }
    bool isVisible() const override { return visible; }
    bool isKeyWindow() const override { return keyWindow; }
    bool isEditingFieldEditor() const override { return editing; }
    void focusForUserInteraction() override { ++focusCount; }
    void lowerPanel() override { ++lowerCount; }

    int presentCount = 0;
    int dismissCount = 0;
    int focusCount = 0;
    int lowerCount = 0;
    bool visible = false;
    bool keyWindow = false;
    bool editing = false;
    std::optional<Presentation> lastPresentation;

private:
    PreviewPresenting* previous_;
};

}  // namespace kavra::test
