#pragma once

#include "ViewModels/SidebarPasteWriting.h"

#include <functional>

namespace kavra::test {

// The sidebar paste's clipboard writes, handed to the test's callbacks
// instead of the clipboard; the test answers each through its callbacks.
// Main thread.
class FakeSidebarPasteWriter final : public SidebarPasteWriting {
public:
    std::function<void(AppModel::CopyClipRequest)> onCopyClip;
    std::function<void(AppModel::CopyPlainTextRequest)> onCopyClipAsPlainText;
    std::function<void(AppModel::CopyMultipleClipsRequest)> onCopyMultipleClips;

    void copyClip(AppModel::CopyClipRequest request) override { onCopyClip(std::move(request)); }
    void copyClipAsPlainText(AppModel::CopyPlainTextRequest request) override {
        onCopyClipAsPlainText(std::move(request));
    }
    void copyMultipleClips(AppModel::CopyMultipleClipsRequest request) override {
        onCopyMultipleClips(std::move(request));
    }
};

}  // namespace kavra::test
