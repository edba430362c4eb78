/*
 * Sets the pointer shape of a widget, ignoring a null one.
 */
#include "Views/Components/KavraCursor.h"

#include <QWidget>

namespace kavra {

void kavraCursor(QWidget* widget, Qt::CursorShape shape) {
    if (widget) widget->setCursor(shape);
}

}  // namespace kavra
