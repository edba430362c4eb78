// The real application's life on a real X server: killed with SIGKILL in the
// middle of a burst of copies and started again, it has lost nothing it had
// recorded and opens its history as usual; a second launch brings the
// running one to the front and exits 0.
#include "EndToEndFixture.h"

#include <gtest/gtest.h>
#include <QSet>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::KavraAppRun;
using test::StoredEvent;
using test::waitUntil;

class EndToEndLifecycleTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() { startApp({.name = QStringLiteral("lifecycle")}); }
};

TEST_F(EndToEndLifecycleTest, ASecondLaunchBringsTheRunningOneToTheFrontAndExitsZero) {
    ChildProcess other;
    const QString otherWindow = test::startHelperWindow(other, "kavra_testwindow", {QStringLiteral("--own-pid")});
    ASSERT_FALSE(otherWindow.isEmpty());
    ASSERT_TRUE(test::activateWindow(otherWindow));
    const QString main = KavraAppRun::mainWindowId();
    ASSERT_FALSE(main.isEmpty());

    EXPECT_EQ(app_->launchSecond(20000ms), 0);
    EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == main; }, 5000ms)) << test::activeWindow().toStdString();
    EXPECT_TRUE(app_->isRunning());
}

TEST_F(EndToEndLifecycleTest, SigkillInTheMiddleOfABurstLosesNothingRecordedAndTheHistoryOpens) {
    ASSERT_TRUE(copyAndWait("recorded before the burst"));
    // 120 copies, 20 ms apart, each by a new xclip.
    ChildProcess burst;
    ASSERT_TRUE(burst.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("i=0; while [ $i -lt 120 ]; do printf 'burst copy %03d' $i | "
                                              "xclip -selection clipboard -i; sleep 0.02; i=$((i+1)); done")}));
    const auto burstCopies = [] {
        qsizetype count = 0;
        for (const QByteArray& text : history_->copiedTexts()) count += text.startsWith("burst copy ");
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return burstCopies() >= 20; }, 30000ms));
    app_->kill();
    const QList<QByteArray> recorded = history_->copiedTexts();
    ASSERT_GE(recorded.size(), 21);
    burst.wait(30000ms);

    QString error;
    app_ = std::make_unique<KavraAppRun>(KavraAppRun::Options{.name = QStringLiteral("lifecycle")});
    ASSERT_TRUE(app_->start(KavraAppRun::Wait::forCapture, &error)) << error.toStdString();
    EXPECT_TRUE(history_->isIntact());
    const QList<QByteArray> after = history_->copiedTexts();
    ASSERT_GE(after.size(), recorded.size());
    EXPECT_EQ(after.mid(0, recorded.size()), recorded);  // the same events, in the same order
    EXPECT_FALSE(app_->logged("Failed to open environment"));
    EXPECT_FALSE(app_->logged("History damaged"));
    EXPECT_TRUE(copyAndWait("recorded after the restart"));
}

}  // namespace
}  // namespace kavra
