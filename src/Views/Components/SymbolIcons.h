#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kavra {

// The views' symbols: monochrome SVGs of our own under ":/symbols/<name>.svg",
// named as the views refer to them ("xmark", "trash.circle.fill", …) and drawn
// in one tint colour. Main thread.

// The symbol at `size` logical pixels (for `devicePixelRatio`), tinted; a null
// pixmap for an unknown name. Kept in the process's pixmap cache: views and
// demos ask for the same few many times.
QPixmap symbolPixmap(const QString& name, const QColor& tint, int size, qreal devicePixelRatio = 1.0);
// The same as an icon (one size, both modes).
QIcon symbolIcon(const QString& name, const QColor& tint, int size);
// The tinted symbol as a PNG file for style sheets ("image: url(…)"), written
// once per name, tint and size into a private folder of this process, which
// goes when it quits; an empty path for an unknown name.
QString symbolImageFile(const QString& name, const QColor& tint, int size);
// True when a symbol of that name ships.
bool hasSymbol(const QString& name);

}  // namespace kavra
