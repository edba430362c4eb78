// Shared main of the test executables: a QCoreApplication, the store's
// GUI-thread guard armed, and preferences
// redirected to a scratch file so no test touches the user's real ones.
#include "support/TempDir.h"

#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Store calls on a GUI thread abort; suites with a QCoreApplication only are never stopped.
    qputenv("KAVRA_STORE_GUI_THREAD_GUARD", "1");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    kavra::test::TempDir scratch;
    // Secret items of tests live under their own service name.
    qputenv("KAVRA_TEST_CONTEXT", "1");
    qputenv("KAVRA_DEFAULTS_FILE", scratch.filePath("preferences.json").toLocal8Bit());
    kavra::UserDefaults::setStandardFile(scratch.filePath("preferences.json"));
    return RUN_ALL_TESTS();
}
