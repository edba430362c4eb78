#include "Views/Components/PreviewDetailView.h"

#include "ViewModels/AppModel.h"
#include "Views/Components/PreviewFileView.h"
#include "Views/Components/PreviewImageView.h"
#include "Views/Components/PreviewMetaView.h"
#include "Views/Components/PreviewTextView.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <utility>

namespace kavra {

PreviewDetailView::PreviewDetailView(AppModel& model, const ClipListItem& item, PreviewPresentationOrigin origin,
                                     bool usesWindowSize, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      model_(model),
      item_(item),
      origin_(origin),
      usesWindowSize_(usesWindowSize),
      onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("PreviewDetailView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    header_ = new PreviewMetaView(
        item_,
        [this] {
            if (onClose_) onClose_();
        },
        nullptr, this);
    column->addWidget(header_);
    rebuildBody();
    if (!usesWindowSize_) resize(720, 560);
}

PreviewDetailView::~PreviewDetailView() = default;

void PreviewDetailView::setItem(const ClipListItem& item) {
    item_ = item;
    static_cast<PreviewMetaView*>(header_)->setItem(item_);
    rebuildBody();
}

void PreviewDetailView::rebuildBody() {
    delete body_;
    if (item_.isFile) {
        body_ = new PreviewFileView(item_, this);
    } else if (item_.hasImage && item_.imageURL) {
        body_ = new PreviewImageView(
            {.url = *item_.imageURL,
             .placeholder = item_.imagePreview.value<QImage>(),
             .extractedText = item_.ocrText,
             .maxDisplaySize = QSizeF(960, 640)},
            model_.encryptionManager(),
            [this] {
                if (onClose_) onClose_();
            },
            this);
    } else {
        body_ = new PreviewTextView(item_, this);
    }
    layout()->addWidget(body_);
}

void PreviewDetailView::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (isWindow() && onClose_) onClose_();
}

}  // namespace kavra
