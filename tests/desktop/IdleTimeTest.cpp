// The desktop idle time against a real X server.
#include "DesktopTestSupport.h"

#include "Platform/Linux/X11/X11IdleTime.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

#include <thread>

namespace kavra {
namespace {

using namespace std::chrono_literals;

TEST(IdleTimeTest, ReadsTheServersTimeSinceTheLastInput) {
    X11IdleTime idle;
    QElapsedTimer sinceInput;
    sinceInput.start();
    ASSERT_EQ(test::runProgram("xdotool", {"mousemove", "40", "50"}), 0);
    const auto afterInput = idle.millisSinceLastInput();
    ASSERT_TRUE(afterInput);
    // No older than the move (the two clocks round differently).
    EXPECT_LE(*afterInput, sinceInput.elapsed() + 5);

    std::this_thread::sleep_for(2s);
    const auto afterRest = idle.millisSinceLastInput();
    ASSERT_TRUE(afterRest);
    EXPECT_GE(*afterRest, 2000);
}

TEST(IdleTimeTest, WithoutADisplayItCannotTell) {
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4242");
    EXPECT_EQ(X11IdleTime().millisSinceLastInput(), std::nullopt);
    qputenv("DISPLAY", display);
}

}  // namespace
}  // namespace kavra
