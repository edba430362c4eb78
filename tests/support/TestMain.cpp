// Shared main of the test executables: a QCoreApplication (a QGuiApplication
// for suites that ask, see TestApplication.h), the store's
// GUI-thread guard armed, and preferences
// redirected to a scratch file (a new one for each test) so no test touches
// the user's real ones.
#include "support/MediaPlugins.h"
#include "support/TempDir.h"
#include "support/TestApplication.h"

#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <memory>

namespace kavra::test {
namespace {
bool& guiApplicationRequested() {
    static bool requested = false;
    return requested;
}
ApplicationFactory& applicationFactory() {
    static ApplicationFactory factory;
    return factory;
}
// A suite's tests share one process: each starts with preferences of its
// own, as it would in a process of its own.
class FreshPreferencesPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit FreshPreferencesPerTest(const TempDir& scratch) : scratch_(scratch) {}
    void OnTestStart(const ::testing::TestInfo&) override {
        const QString path = scratch_.filePath(QStringLiteral("preferences-%1.json").arg(++count_));
        qputenv("KAVRA_DEFAULTS_FILE", QFile::encodeName(path));
        UserDefaults::setStandardFile(path);
    }

private:
    const TempDir& scratch_;
    int count_ = 0;
};
}  // namespace

bool requestGuiApplication() {
    guiApplicationRequested() = true;
    return true;
}

bool requestApplication(ApplicationFactory factory) {
    applicationFactory() = std::move(factory);
    return requestGuiApplication();
}

}  // namespace kavra::test

int main(int argc, char** argv) {
    // Store calls on a GUI thread abort; suites with a QCoreApplication only are never stopped.
    qputenv("KAVRA_STORE_GUI_THREAD_GUARD", "1");
    kavra::test::keepMediaPluginsToThoseTheTestsUse();
    std::unique_ptr<QCoreApplication> app;
    if (kavra::test::guiApplicationRequested()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (const auto& factory = kavra::test::applicationFactory())
            app = factory(argc, argv);
        else
            app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    kavra::test::TempDir scratch;
    // Secret items of tests live under their own service name.
    qputenv("KAVRA_TEST_CONTEXT", "1");
    qputenv("KAVRA_DEFAULTS_FILE", scratch.filePath("preferences.json").toLocal8Bit());
    kavra::UserDefaults::setStandardFile(scratch.filePath("preferences.json"));
    ::testing::UnitTest::GetInstance()->listeners().Append(new kavra::test::FreshPreferencesPerTest(scratch));
    return RUN_ALL_TESTS();
}
