#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace kavra {

// One image fitted into the view, zoomed 0.1 to 20 times about the pointer
// (pinch, Ctrl with the wheel, smart zoom), panned (drag, wheel), reset
// (double click, smart zoom when zoomed in) and clicked. Scale and offset
// are kept as the image centre's displacement from the view's centre with y
// growing upward, converted only when painting. Main thread.
class ZoomableImageView final : public QWidget {
    Q_OBJECT

public:
    static constexpr double minimumScale = 0.1;
    static constexpr double maximumScale = 20.0;
    // A press and release closer than this is a click, not a drag.
    static constexpr double clickSlop = 5.0;

    explicit ZoomableImageView(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    // Shows `image` (a null image draws nothing); scale and offset stay.
    // `pictureSize` is the size in pixels of the picture it was decoded
    // from; empty: the image's own.
    void setImage(const QImage& image, QSize pictureSize = {});
    // Device pixels drawn for one pixel of the picture at scale 1, where the
    // image just fits the view; 0 without an image or room.
    double fitScale() const;

    double currentScale() const { return scale_; }
    QPointF currentOffset() const { return offset_; }
    // The owner's values; neither emits stateChanged.
    void setCurrentScale(double scale);
    void setCurrentOffset(QPointF offset);

    // Where the image is drawn, in the model's coordinates (origin at the
    // bottom left, y up); empty without an image.
    QRectF imageRect() const;

signals:
    // After every change of zoom or pan made by the user.
    void stateChanged(double scale, QPointF offset);
    // A click (press and release under clickSlop apart).
    void tapped();
    // The view's size, the image or the screen changed what scale 1 draws at.
    void fitScaleChanged(double fitScale);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A widget position in the model's coordinates.
    QPointF toModel(QPointF widgetPoint) const;
    void handleZoom(double delta, QPointF modelPoint);
    void smartZoom(QPointF modelPoint);
    void reset();
    void report();
    void takeFocusWhenActive();
    void reportFitScale();

    QImage image_;
    QSize pictureSize_;
    double reportedFitScale_ = 0;
    double scale_ = 1.0;
    QPointF offset_;
    bool dragging_ = false;
    QPointF lastDrag_;
    QPointF dragStart_;
};

}  // namespace kavra
