#pragma once

#include <QImage>
#include <QSizeF>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace kavra {

class EncryptionManaging;

// The image preview of an image clip: its file read, opened by the vault when
// sealed, and decoded off the GUI thread within QImageReader's allocation
// limit, fitted into `maxDisplaySize`; the recognized text stands under it.
// `scale` is the zoom factor, owned by the embedding view. Main thread.
class PreviewImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)

public:
    // What the view shows; a new value is taken in place with setInputs.
    struct Inputs {
        QUrl url;                              // the image blob file
        QImage placeholder;                    // shown until the file is decoded; may be null
        std::optional<QString> extractedText;  // recognized text, shown under the image
        QSizeF maxDisplaySize;                 // the largest size the image is drawn at
    };

    PreviewImageView(Inputs inputs, std::shared_ptr<EncryptionManaging> encryptionManager,
                     std::function<void()> onClose, QWidget* parent = nullptr);
    ~PreviewImageView() override;

    // Takes new inputs in place; a new URL reads and decodes again.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    double scale() const { return scale_; }
    void setScale(double scale);

    // The decoded image (null until it arrives or when undecodable).
    const QImage& image() const { return image_; }

signals:
    void scaleChanged(double scale);
    // A decode finished (with or without an image).
    void imageLoaded();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void startDecode();
    void showImage(const QImage& image);

    Inputs inputs_;
    std::shared_ptr<EncryptionManaging> encryptionManager_;
    std::function<void()> onClose_;
    double scale_ = 1.0;
    QImage image_;
    std::uint64_t decodeGeneration_ = 0;
    std::shared_ptr<bool> alive_;
    QLabel* picture_;
    QPlainTextEdit* extractedText_;
};

}  // namespace kavra
