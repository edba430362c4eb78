#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QThreadPool;

namespace kavra {

class BlobFileReader;
class ZoomableImageView;

// The Preview tab's body for an image clip: the clip's image file read and
// opened (the model's BlobFileReader) and decoded off the GUI thread at the size the
// screen needs, shown zoomable (a click closes the preview), with the
// recognized text under it. The placeholder, else a loading indicator,
// shows until an image is there; failures show nothing more. Main thread.
class PreviewImageView final : public QWidget {
    Q_OBJECT
    // The zoom scale; the owner may set it (its zoom label follows it).
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)

public:
    // What the view shows; a new value is taken in place with setInputs.
    struct Inputs {
        QUrl url;                              // the image blob file (sealed in encrypted storage)
        QImage placeholder;                    // shown until the file is decoded; may be null
        std::optional<QString> extractedText;  // recognized text, shown under the image
        QSizeF maxDisplaySize;                 // the largest area the image is shown in, in points
    };

    // `files` reads and opens the image file (null: plain regular files);
    // `onClose` runs on a click on the image.
    PreviewImageView(Inputs inputs, std::shared_ptr<const BlobFileReader> files, std::function<void()> onClose,
                     QWidget* parent = nullptr);
    ~PreviewImageView() override;

    // Takes new inputs in place: a new URL is a forced load (the old image
    // goes at once); the other inputs load nothing, and the recognized-text
    // section follows at once.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    double scale() const { return scale_; }
    void setScale(double scale);
    QPointF offset() const { return offset_; }

    // What the image area shows.
    enum class Showing { image, placeholder, loading };
    Showing showing() const;
    // The decoded image; null until one arrives (or when undecodable).
    const QImage& image() const { return image_; }
    std::optional<QUrl> loadedURL() const { return loadedURL_; }

    // Where loads run (tests hold one); null: the view's own pool.
    void setLoadPool(QThreadPool* pool);

    // Device pixels drawn for one pixel of the picture at scale 1; 0 while
    // no image shows. The zoom scale times this is the scale it is drawn at.
    double fitScale() const;

signals:
    void scaleChanged(double scale);
    void fitScaleChanged(double fitScale);
    // A load ended: its result applied, dropped, or nothing read.
    void imageLoaded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void loadImageIfNeeded(const QUrl& url, bool forceReload);
    void apply(const QUrl& url, const QUuid& token, const QUrl& requestedFor, const QImage& result, QSize pictureSize);
    void refreshArea();
    void refreshText();
    void restyle();

    Inputs inputs_;
    std::shared_ptr<const BlobFileReader> files_;
    std::function<void()> onClose_;
    QThreadPool* pool_ = nullptr;

    QImage image_;
    double scale_ = 1.0;
    QPointF offset_;
    std::optional<QUrl> loadedURL_;
    QUuid loadToken_ = QUuid::createUuid();

    QStackedLayout* area_;
    ZoomableImageView* zoom_;
    QWidget* placeholderView_;
    QWidget* loadingView_;
    QWidget* divider_;
    QWidget* textSection_;
    QLabel* textTitle_;
    QLabel* textNote_;
    QLabel* text_;
    QWidget* textBox_;
};

}  // namespace kavra
