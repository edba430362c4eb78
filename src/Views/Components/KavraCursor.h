#pragma once

#include <Qt>

class QWidget;

namespace kavra {

// The one pointer-cursor setting of the views: `widget` shows `shape` while
// the pointer is over it. Main thread.
void kavraCursor(QWidget* widget, Qt::CursorShape shape = Qt::PointingHandCursor);

}  // namespace kavra
