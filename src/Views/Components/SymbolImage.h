#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace kavra {

// Draws one of the window's named symbols ("lock.fill", "lock.open",
// "lock.open.trianglebadge.exclamationmark", "lock.shield", "touchid") in a
// square of `pointSize` points, in one colour, at the device pixel ratio
// given. An unknown name gives a transparent square. Main thread.
QPixmap symbolImage(const QString& name, int pointSize, const QColor& color, qreal devicePixelRatio = 1.0);

}  // namespace kavra
