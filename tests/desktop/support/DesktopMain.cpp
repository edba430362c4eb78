// Main of the desktop test executables: a private X server and window manager
// for this process, then a QApplication on Qt's xcb platform (the sidebar's
// windows are widgets).
#include "DesktopTestSupport.h"
#include "XServerHarness.h"
#include "support/MediaPlugins.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <cstdio>

namespace kavra::test {
namespace {
XServerHarness* currentHarness = nullptr;
}
XServerHarness& desktop() { return *currentHarness; }
}  // namespace kavra::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kavra::test::keepMediaPluginsToThoseTheTestsUse();
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QString error;
    // A suite may need a server without some extension: its test sets
    // KAVRA_DESKTOP_XVFB_ARGUMENTS (space-separated) for its process.
    const QStringList xvfbArguments =
        qEnvironmentVariable("KAVRA_DESKTOP_XVFB_ARGUMENTS").split(u' ', Qt::SkipEmptyParts);
    std::unique_ptr<kavra::test::XServerHarness> harness = kavra::test::XServerHarness::start(&error, xvfbArguments);
    if (!harness) {
        std::fprintf(stderr, "desktop tests: %s\n", qPrintable(error));
        return 1;
    }
    kavra::test::currentHarness = harness.get();
    int result = 1;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    kavra::test::currentHarness = nullptr;
    harness->stop();
    return result;
}
