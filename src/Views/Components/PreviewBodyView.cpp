/*
 * Picks one child view for a clip and keeps it supplied with the item, its recognized text, the
 * zoom and the workspace. setItem hands a new item to the current child, or replaces the child
 * when the clip's kind differs. Zoom and workspace are also stored here, so a child made later
 * starts out with them. Recognized text can arrive after the child was built; it is then stored
 * and pushed on through updateChild, provided no newer request was made.
 */
#include "Views/Components/PreviewBodyView.h"

#include "ViewModels/AppModel.h"
#include "ViewModels/PreviewDetailRules.h"
#include "Views/Components/PreviewFileView.h"
#include "Views/Components/PreviewImageView.h"
#include "Views/Components/PreviewTextView.h"

#include <QPointer>
#include <QVBoxLayout>

namespace kavra {

// The text is resolved before the child is made, because the image view takes it at construction.
// Should the answer come at once, updateChild finds no child and does nothing, and makeChild picks
// up the stored text.
PreviewBodyView::PreviewBodyView(AppModel& model, const ClipListItem& item,
                                 std::shared_ptr<const BlobFileReader> blobFiles, std::function<void()> onClose,
                                 QWidget* parent)
    : QWidget(parent),
      model_(model),
      item_(item),
      blobFiles_(std::move(blobFiles)),
      onClose_(std::move(onClose)),
      kind_(kindOf(item)) {
    setObjectName(QStringLiteral("PreviewBodyView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    resolveOCRText();
    makeChild();
}

PreviewBodyView::Kind PreviewBodyView::kindOf(const ClipListItem& item) {
    // The order decides: a file clip with an image still counts as a file. An image without a URL
    // falls back to text, which is what allows makeChild and updateChild to dereference imageURL
    // for the image kind.
    if (item.isFile) return Kind::file;
    if (item.hasImage && item.imageURL) return Kind::image;
    return Kind::text;
}

void PreviewBodyView::setItem(const ClipListItem& item) {
    // Compared before item_ is overwritten. A refreshed item with the same id keeps the text
    // already fetched and starts no second request.
    const bool newEvent = item.id != item_.id;
    item_ = item;
    if (newEvent) resolveOCRText();
    if (kindOf(item_) != kind_) {
        kind_ = kindOf(item_);
        // Deleting the old child also takes it out of the layout, so its replacement becomes the
        // sole entry.
        delete child_;
        child_ = nullptr;
        makeChild();
        return;
    }
    updateChild();
}

std::optional<QString> PreviewBodyView::currentOCRText() const {
    // The resolved text counts for the event it was resolved for. If that gave nothing, the item's
    // own text is tried, since a later item of the same event may carry some.
    if (resolvedOCREventId_ == item_.id && resolvedOCRText_) return resolvedOCRText_;
    return previewTrimmedOCR(item_.ocrText);
}

void PreviewBodyView::setImageScale(double scale) {
    // Stored even while a file or text child shows, for the next image view to start with.
    imageScale_ = scale;
    if (auto* image = qobject_cast<PreviewImageView*>(child_)) image->setScale(scale);
}

double PreviewBodyView::imageFitScale() const {
    const auto* image = qobject_cast<PreviewImageView*>(child_);
    return image ? image->fitScale() : 0;
}

void PreviewBodyView::setWorkspace(std::shared_ptr<Workspace> workspace) {
    workspace_ = std::move(workspace);
    if (auto* file = qobject_cast<PreviewFileView*>(child_)) file->setWorkspace(workspace_);
}

void PreviewBodyView::makeChild() {
    switch (kind_) {
        case Kind::file: {
            auto* file = new PreviewFileView(item_, this);
            file->setWorkspace(workspace_);
            child_ = file;
            break;
        }
        case Kind::image: {
            auto* image = new PreviewImageView({.url = *item_.imageURL,
                                                .placeholder = item_.imagePreview.value<QImage>(),
                                                .extractedText = currentOCRText(),
                                                .maxDisplaySize = previewImageDisplaySize(primaryScreenVisibleFrame())},
                                               blobFiles_, onClose_, this);
            // The stored zoom is applied before the signal is connected, so this first value is
            // not reported as a change.
            image->setScale(imageScale_);
            connect(image, &PreviewImageView::scaleChanged, this, [this](double scale) {
                imageScale_ = scale;
                emit imageScaleChanged(scale);
            });
            connect(image, &PreviewImageView::fitScaleChanged, this, &PreviewBodyView::imageFitScaleChanged);
            child_ = image;
            break;
        }
        case Kind::text: child_ = new PreviewTextView(item_, this); break;
    }
    layout()->addWidget(child_);
}

// At most one cast succeeds, and with no child none does, so this can be called at any time after
// item_ and kind_ agree.
void PreviewBodyView::updateChild() {
    if (auto* file = qobject_cast<PreviewFileView*>(child_)) file->setItem(item_);
    if (auto* text = qobject_cast<PreviewTextView*>(child_)) text->setItem(item_);
    if (auto* image = qobject_cast<PreviewImageView*>(child_))
        image->setInputs({.url = *item_.imageURL,
                          .placeholder = item_.imagePreview.value<QImage>(),
                          .extractedText = currentOCRText(),
                          .maxDisplaySize = previewImageDisplaySize(primaryScreenVisibleFrame())});
}

void PreviewBodyView::resolveOCRText() {
    // Counted up even when the item carries its own text, to drop a request still pending. Say
    // event 5 asks as generation 1 and event 6 then brings its own text as generation 2: the late
    // answer for 5 carries 1 and is ignored.
    const std::uint64_t generation = ++ocrGeneration_;
    resolvedOCREventId_ = item_.id;
    if (const std::optional<QString> own = previewTrimmedOCR(item_.ocrText)) {
        resolvedOCRText_ = own;
        return;
    }
    // Cleared before asking, so the previous event's text is not kept while the answer is pending.
    resolvedOCRText_.reset();
    QPointer<PreviewBodyView> self(this);
    const std::int64_t eventId = item_.id;
    model_.fetchPreviewOCRText({.eventId = eventId, .contentId = item_.contentId},
                               [self, generation, eventId](std::optional<QString> text) {
                                   // The answer may come after the view is gone or after a newer
                                   // resolve; either way it is dropped.
                                   if (!self || generation != self->ocrGeneration_) return;
                                   self->resolvedOCREventId_ = eventId;
                                   self->resolvedOCRText_ = std::move(text);
                                   self->updateChild();
                               });
}

}  // namespace kavra
