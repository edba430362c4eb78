#pragma once

#include <QPixmap>
#include <QString>

namespace kavra::test {

// Saves `picture` as `<name>.png` in $KAVRA_SCREENSHOT_DIR (set by
// scripts/screenshots; made when missing), failing the test when it cannot
// be written; does nothing when the variable is unset.
void saveScreenshot(const QPixmap& picture, const QString& name);

}  // namespace kavra::test
