/*
 * Creates the scroll area that holds a window's content and computes a window size that fits the
 * work area.
 */
#include "Views/Components/ScrollingContent.h"

#include <QFrame>
#include <QScrollArea>

#include <algorithm>

namespace kavra {

QScrollArea* newScrollingContent(const QString& objectName, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    return scroll;
}

QSize sizeWithinWorkArea(QSize wanted, const QRect& area, int scrollBarExtent) {
    if (area.isEmpty()) return wanted;
    const QSize room = (area.size() - windowFrameAllowance).expandedTo(QSize(1, 1));
    QSize size = wanted.boundedTo(room);
    // With 400 × 900 wanted, 992 × 760 of room and a bar of 10, only the height is cut, so the
    // width becomes 410. If both sides are cut, both bars are needed and nothing is added.
    if (size.height() < wanted.height() && size.width() == wanted.width())
        size.setWidth(std::min(wanted.width() + scrollBarExtent, room.width()));
    else if (size.width() < wanted.width() && size.height() == wanted.height())
        size.setHeight(std::min(wanted.height() + scrollBarExtent, room.height()));
    return size;
}

}  // namespace kavra
