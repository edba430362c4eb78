#include "Views/Components/ScrollBarPaintCache.h"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <QStyleOptionSlider>

namespace kavra {
namespace {

// The looks of a few bar sizes and states; past it the parts are drawn again.
constexpr qsizetype maxParts = 16;

// What a part's drawing reads of the option besides the handle's position.
QByteArray partKey(char part, const QStyleOptionSlider& bar, QSize size, qreal pixelRatio) {
    QByteArray key;
    QDataStream stream(&key, QIODevice::WriteOnly);
    stream << qint8(part) << size << pixelRatio << bar.rect.size() << int(bar.state) << int(bar.subControls)
           << int(bar.activeSubControls) << int(bar.orientation) << int(bar.direction) << bar.palette.cacheKey()
           << bar.upsideDown << (bar.sliderValue == bar.minimum) << (bar.sliderValue == bar.maximum)
           << (bar.minimum == bar.maximum);
    return key;
}

}  // namespace

ScrollBarPaintCache::ScrollBarPaintCache() : QProxyStyle(QApplication::style()->name()) {}

void ScrollBarPaintCache::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                             QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // A transient bar animates its own look; it is drawn as it is.
    if (control != CC_ScrollBar || !bar || !painter->device() || styleHint(SH_ScrollBar_Transient, option, widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const qreal pixelRatio = painter->device()->devicePixelRatioF();
    // The parts are copied 1:1: without smoothing the raster engine blits them.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    QStyleOptionSlider groove = *bar;
    groove.subControls &= ~SC_ScrollBarSlider;
    groove.rect = QRect(QPoint(0, 0), bar->rect.size());
    const QByteArray grooveKey = partKey('g', groove, groove.rect.size(), pixelRatio);
    const QPixmap groovePart = part(grooveKey, groove.rect.size(), pixelRatio,
                                    [&](QPainter* p) { QProxyStyle::drawComplexControl(control, &groove, p, widget); });
    painter->drawPixmap(bar->rect.topLeft(), groovePart);
    const QRect handleRect = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (!(bar->subControls & SC_ScrollBarSlider) || !handleRect.isValid()) {
        painter->restore();
        return;
    }
    // The part around the handle is the whole bar as the style draws it,
    // seen through a margin around the handle (the style outlines it a pixel
    // beyond its rectangle). Along the groove that view does not depend on
    // where the handle is; beside a button it does, so there the position
    // joins the key.
    const QRect area = handleRect.adjusted(-2, -2, 2, 2).intersected(bar->rect);
    const bool besideButton = area.intersects(subControlRect(CC_ScrollBar, bar, SC_ScrollBarSubLine, widget)) ||
                              area.intersects(subControlRect(CC_ScrollBar, bar, SC_ScrollBarAddLine, widget));
    QByteArray handleKey = partKey('h', *bar, area.size(), pixelRatio);
    handleKey += QByteArray::number(area.top() - handleRect.top()) + ',' +
                 QByteArray::number(area.left() - handleRect.left()) + ',' +
                 QByteArray::number(area.bottom() - handleRect.bottom()) + ',' +
                 QByteArray::number(area.right() - handleRect.right());
    if (besideButton) handleKey += ',' + QByteArray::number(area.top()) + ',' + QByteArray::number(area.left());
    painter->drawPixmap(area.topLeft(), part(handleKey, area.size(), pixelRatio, [&](QPainter* p) {
                            p->translate(-area.topLeft());
                            QProxyStyle::drawComplexControl(control, bar, p, widget);
                        }));
    painter->restore();
}

const QPixmap& ScrollBarPaintCache::part(const QByteArray& key, QSize size, qreal pixelRatio,
                                         const std::function<void(QPainter*)>& paint) const {
    if (const auto found = parts_.constFind(key); found != parts_.constEnd()) return *found;
    if (parts_.size() >= maxParts) parts_.clear();
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter);
    painter.end();
    return *parts_.insert(key, pixmap);
}

}  // namespace kavra
