/*
 * Stores the model's snapshot of the pasteboard, with a counter that lets in only the newest
 * capture's result.
 */
#include "ViewModels/AppModel.h"

#include "Platform/Pasteboard.h"

namespace kavra {

void AppModel::setClipboardContentSnapshot(std::optional<ClipboardContentSnapshot> snapshot) {
    // Clearing counts as a newer request, so a running capture cannot bring old content back.
    if (!snapshot) ++clipboardContentGeneration_;
    assign(clipboardContentSnapshot_, snapshot, &AppModel::clipboardContentSnapshotChanged);
}

void AppModel::captureClipboardContent(QSize imageBox) {
    if (!pasteboard_) return;
    const std::uint64_t generation = ++clipboardContentGeneration_;
    ClipboardContentSnapshot::capture({
        .pasteboard = pasteboard_,
        .imageBox = imageBox,
        .context = this,
        .onCaptured =
            [this, generation](ClipboardContentSnapshot snapshot) {
                // Of captures 7 and 8, a late result from 7 is dropped.
                if (generation != clipboardContentGeneration_) return;
                setClipboardContentSnapshot(std::move(snapshot));
            },
    });
}

}  // namespace kavra
