#pragma once

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>

namespace kavra {

// The application's style for one scroll bar, which it draws as two kept
// pixmaps: the groove with its buttons, and the handle. Scrolling a long list
// repaints the bar each frame with only the handle moved, and the style's
// gradients and lines are costly to fill again on every one. Everything else
// goes to the application's style unchanged. Main thread.
class ScrollBarPaintCache final : public QProxyStyle {
    Q_OBJECT
public:
    // Proxies the style the application uses now.
    ScrollBarPaintCache();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    // A part drawn at `size` with `paint` (in the part's own coordinates),
    // kept under `key`.
    const QPixmap& part(const QByteArray& key, QSize size, qreal pixelRatio,
                        const std::function<void(QPainter*)>& paint) const;

    mutable QHash<QByteArray, QPixmap> parts_;
};

}  // namespace kavra
