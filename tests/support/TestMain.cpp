// Shared main of the test executables: a QCoreApplication, and preferences
// redirected to a scratch file so no test touches the user's real ones.
#include "support/TempDir.h"

#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    kavra::test::TempDir scratch;
    // Secret items of tests live under their own service name.
    qputenv("KAVRA_TEST_CONTEXT", "1");
    qputenv("KAVRA_DEFAULTS_FILE", scratch.filePath("preferences.json").toLocal8Bit());
    kavra::UserDefaults::setStandardFile(scratch.filePath("preferences.json"));
    return RUN_ALL_TESTS();
}
