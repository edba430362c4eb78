#pragma once

#include "Models/ClipModels.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class AppModel;
class BlobFileReader;
class Workspace;

// The Preview tab's body: the file preview for a file clip, else the image
// preview for an image clip with an image file, else the text preview. A new
// item of the same kind goes to the child in place; another kind replaces it.
// The image's recognized text comes from the item when it carries some,
// else it is fetched once per event (a generation drops a stale answer).
// `imageScale` passes the image view's zoom both ways. Main thread.
class PreviewBodyView : public QWidget {
    Q_OBJECT

public:
    enum class Kind { file, image, text };

    PreviewBodyView(AppModel& model, const ClipListItem& item, std::shared_ptr<const BlobFileReader> blobFiles,
                    std::function<void()> onClose, QWidget* parent = nullptr);

    void setItem(const ClipListItem& item);

    static Kind kindOf(const ClipListItem& item);
    Kind kind() const { return kind_; }
    QWidget* child() const { return child_; }

    // The recognized text shown now: the resolved text of this event, else
    // the item's own, trimmed.
    std::optional<QString> currentOCRText() const;

    // Forwarded to and from the image preview; 1.0 without one.
    void setImageScale(double scale);
    // The image preview's device pixels per picture pixel at scale 1; 0
    // while it shows no image, or without one.
    double imageFitScale() const;
    // Where the file preview reveals and opens; none: it does neither.
    void setWorkspace(std::shared_ptr<Workspace> workspace);

signals:
    void imageScaleChanged(double scale);
    void imageFitScaleChanged(double fitScale);

private:
    void makeChild();
    void updateChild();
    void resolveOCRText();

    AppModel& model_;
    ClipListItem item_;
    std::shared_ptr<const BlobFileReader> blobFiles_;
    std::function<void()> onClose_;
    std::shared_ptr<Workspace> workspace_;
    Kind kind_;
    QWidget* child_ = nullptr;
    double imageScale_ = 1.0;
    std::optional<QString> resolvedOCRText_;
    std::optional<std::int64_t> resolvedOCREventId_;
    std::uint64_t ocrGeneration_ = 0;
};

}  // namespace kavra
