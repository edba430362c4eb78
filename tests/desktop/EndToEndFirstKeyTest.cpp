// The first opening of the sidebar after a launch of the real application:
// Ctrl+Alt+V over another client's text field and typing at once, 20 and
// 60 ms per key. Every letter lands in the sidebar's search field and none in
// the other field, however long the first showing takes. Fresh launches
// each, read as a screen reader reads the sidebar (its accessible tree).
#include "EndToEndFixture.h"
#include "support/AccessibleTree.h"

#include <gtest/gtest.h>

#include <memory>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::AccessibleNode;
using test::ChildProcess;
using test::KavraAppRun;
using test::waitUntil;
using test::xdotool;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

class EndToEndFirstKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QString error;
        bus_ = test::AccessibilityBus::start(&error);
        ASSERT_TRUE(bus_) << error.toStdString();
        target_ = std::make_unique<ChildProcess>();
        fieldFile_ = test::desktop().scratchPath() + QStringLiteral("/first-key-field.txt");
        targetWindow_ = test::startHelperWindow(*target_, "kavra_textfieldwindow", {fieldFile_});
        ASSERT_FALSE(targetWindow_.isEmpty());
    }
    static void TearDownTestSuite() {
        target_.reset();
        bus_.reset();
    }

    // The sidebar search field's text; none while no sidebar shows one.
    static std::optional<QString> sidebarSearchText(pid_t pid) {
        const auto panel = test::viewableWindow(kTitle, test::WindowRole::tool);
        if (!panel) return std::nullopt;
        for (const AccessibleNode& node : test::windowAt(bus_->showingNodes(pid), panel->frame.center()))
            if (node.role == QLatin1String("text")) return node.text;
        return std::nullopt;
    }

    // A fresh launch, the target field emptied and in front, then the hot key
    // and `word` typed at once in one xdotool run. Succeeds once the sidebar's
    // field holds the whole word while the target's field stayed empty.
    static ::testing::AssertionResult firstOpeningTakesEveryKey(const QString& run, int delay, const QString& word) {
        KavraAppRun app({.name = run, .environment = bus_->environment()});
        QString error;
        if (!app.start(KavraAppRun::Wait::forWindow, &error))
            return ::testing::AssertionFailure() << "no launch: " << error.toStdString();
        if (!test::activateWindow(targetWindow_) ||
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) != 0 ||
            !waitUntil([] { return test::fileContents(fieldFile_).isEmpty(); }))
            return ::testing::AssertionFailure() << "the target field was not emptied in front";
        if (xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v"), QStringLiteral("type"),
                     QStringLiteral("--delay"), QString::number(delay), word}) != 0)
            return ::testing::AssertionFailure() << "xdotool failed";
        // A key that went astray reaches the target at once; the sidebar's
        // accessible tree can take many seconds to come up in a sanitized
        // build on a loaded machine.
        std::optional<QString> search;
        waitUntil(
            [&] {
                if (!test::fileContents(fieldFile_).isEmpty()) return true;
                search = sidebarSearchText(app.pid());
                return search == word;
            },
            90s);
        const QByteArray field = test::fileContents(fieldFile_);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        if (search == word && field.isEmpty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the target's field holds \"" << field.constData() << "\", the sidebar's search \""
               << search.value_or(QStringLiteral("(no sidebar)")).toStdString() << "\"\n--- application log ---\n"
               << app.log().right(3000).constData();
    }

    static inline std::unique_ptr<test::AccessibilityBus> bus_;
    static inline std::unique_ptr<ChildProcess> target_;
    static inline QString targetWindow_;
    static inline QString fieldFile_;
};

TEST_F(EndToEndFirstKeyTest, KeysTypedAtOnceAfterTheHotKeyOfTheFirstOpeningAllReachTheSidebar) {
    const QStringList words{QStringLiteral("quince"), QStringLiteral("walnut"), QStringLiteral("kumquat")};
    for (const int delay : {20, 60}) {
        for (qsizetype launch = 0; launch < words.size(); ++launch) {
            SCOPED_TRACE(testing::Message() << delay << " ms per key, launch " << launch + 1);
            EXPECT_TRUE(firstOpeningTakesEveryKey(QStringLiteral("first-key-%1-%2").arg(delay).arg(launch), delay,
                                                  words[launch]));
        }
    }
}

}  // namespace
}  // namespace kavra
