/*
 * Turns a test's pixmap into a PNG on disk, reporting a failed write as a non-fatal GoogleTest
 * failure.
 */
#include "support/Screenshots.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kavra::test {

void saveScreenshot(const QPixmap& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    // QPixmap::save creates no folders, so the path must exist first.
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

}  // namespace kavra::test
