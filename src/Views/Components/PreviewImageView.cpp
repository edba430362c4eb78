#include "Views/Components/PreviewImageView.h"

#include "Services/Security/EncryptionManaging.h"
#include "Views/Components/TextStyle.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include <exception>

namespace kavra {

namespace {

// Reads and decodes one image file at most `fit` large. Pool thread.
QImage decodeImageFile(const QUrl& url, const std::shared_ptr<EncryptionManaging>& vault, const QSize& fit) {
    if (!url.isLocalFile()) return {};
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    if (vault) {
        try {
            bytes = vault->decryptData(bytes);
        } catch (const std::exception&) {
            // Bytes the vault cannot open are tried as they are (a plain file).
        }
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && fit.isValid() && (size.width() > fit.width() || size.height() > fit.height()))
        reader.setScaledSize(size.scaled(fit, Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace

PreviewImageView::PreviewImageView(Inputs inputs, std::shared_ptr<EncryptionManaging> encryptionManager,
                                   std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      encryptionManager_(std::move(encryptionManager)),
      onClose_(std::move(onClose)),
      alive_(std::make_shared<bool>(true)) {
    setObjectName(QStringLiteral("PreviewImageView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("PreviewImage"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMinimumSize(1, 1);
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(picture_, 1);
    extractedText_ = new QPlainTextEdit(this);
    extractedText_->setObjectName(QStringLiteral("PreviewImageExtractedText"));
    extractedText_->setReadOnly(true);
    extractedText_->setFont(textFont(TextStyle::caption));
    extractedText_->setMaximumHeight(120);
    column->addWidget(extractedText_);
    setInputs(std::move(inputs));
}

PreviewImageView::~PreviewImageView() { *alive_ = false; }

void PreviewImageView::setInputs(Inputs inputs) {
    const bool newImage = inputs.url != inputs_.url || image_.isNull();
    inputs_ = std::move(inputs);
    const QString text = inputs_.extractedText.value_or(QString());
    if (extractedText_->toPlainText() != text) extractedText_->setPlainText(text);
    extractedText_->setVisible(inputs_.extractedText.has_value());
    if (!newImage) return;
    image_ = QImage();
    showImage(inputs_.placeholder);
    startDecode();
}

void PreviewImageView::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    emit scaleChanged(scale_);
}

void PreviewImageView::startDecode() {
    const std::uint64_t generation = ++decodeGeneration_;
    const qreal ratio = devicePixelRatioF();
    const QSize fit = (inputs_.maxDisplaySize * ratio).toSize();
    QPointer<PreviewImageView> self(this);
    QThreadPool::globalInstance()->start(
        [self, alive = alive_, url = inputs_.url, vault = encryptionManager_, fit, generation] {
            QImage image = decodeImageFile(url, vault, fit);
            if (!*alive) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, image = std::move(image)] {
                    if (!self || generation != self->decodeGeneration_) return;
                    self->image_ = image;
                    if (!image.isNull()) self->showImage(image);
                    emit self->imageLoaded();
                },
                Qt::QueuedConnection);
        });
}

void PreviewImageView::showImage(const QImage& image) {
    if (image.isNull()) {
        picture_->setPixmap(QPixmap());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    QImage fitted = image;
    const QSize fit = (inputs_.maxDisplaySize * ratio).toSize();
    if (fit.isValid() && (image.width() > fit.width() || image.height() > fit.height()))
        fitted = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(fitted);
    pixmap.setDevicePixelRatio(ratio);
    picture_->setPixmap(pixmap);
}

void PreviewImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && picture_->geometry().contains(event->position().toPoint()) && onClose_) {
        onClose_();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace kavra
