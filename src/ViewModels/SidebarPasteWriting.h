#pragma once

#include "ViewModels/AppModel.h"

namespace kavra {

// The clipboard writes a sidebar paste goes through before its keystroke.
// AppModelSidebarPasteWriter is the live one; tests record the writes and
// answer them. Main thread.
class SidebarPasteWriting {
public:
    virtual ~SidebarPasteWriting() = default;

    // One clip as it was copied.
    virtual void copyClip(AppModel::CopyClipRequest request) = 0;
    // One clip as plain text.
    virtual void copyClipAsPlainText(AppModel::CopyPlainTextRequest request) = 0;
    // Several clips joined as text.
    virtual void copyMultipleClips(AppModel::CopyMultipleClipsRequest request) = 0;
};

// The model's own copy operations. `model` must outlive it.
class AppModelSidebarPasteWriter final : public SidebarPasteWriting {
public:
    explicit AppModelSidebarPasteWriter(AppModel& model) : model_(model) {}

    void copyClip(AppModel::CopyClipRequest request) override { model_.copyClip(std::move(request)); }
    void copyClipAsPlainText(AppModel::CopyPlainTextRequest request) override {
        model_.copyClipAsPlainText(std::move(request));
    }
    void copyMultipleClips(AppModel::CopyMultipleClipsRequest request) override {
        model_.copyMultipleClips(std::move(request));
    }

private:
    AppModel& model_;
};

}  // namespace kavra
