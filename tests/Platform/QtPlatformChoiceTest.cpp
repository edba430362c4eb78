/*
 * Checks when the program asks Qt for X11, as xcb, where it could otherwise take Wayland. The
 * first test gives the decision its two values as arguments; the second runs the request against
 * the real environment, where the answer is written to QT_QPA_PLATFORM.
 */
#include "Platform/QtPlatformChoice.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(QtPlatformChoice, X11IsAskedForOnlyWhereWaylandCouldBeTakenAndTheUserChoseNothing) {
    using V = std::optional<QByteArray>;
    const struct {
        V qpaPlatform;
        V waylandDisplay;
        // nullopt here means that nothing needs to be asked for.
        V expected;
    } cases[] = {
        {std::nullopt, QByteArray("wayland-0"), QByteArray("xcb")},
        {QByteArray(""), QByteArray("wayland-0"), QByteArray("xcb")},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, QByteArray(""), std::nullopt},
        {QByteArray(""), std::nullopt, std::nullopt},
        // The user's own choice stands, Wayland's included.
        {QByteArray("wayland"), QByteArray("wayland-0"), std::nullopt},
        {QByteArray("offscreen"), QByteArray("wayland-0"), std::nullopt},
        {QByteArray("offscreen"), std::nullopt, std::nullopt},
        {QByteArray("xcb"), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(requiredQtPlatform(c.qpaPlatform, c.waylandDisplay), c.expected)
            << c.qpaPlatform.value_or("<unset>").constData() << " / "
            << c.waylandDisplay.value_or("<unset>").constData();
}

TEST(QtPlatformChoice, TheRequestSetsTheVariableOnlyWhenRequired) {
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so the
    // flags are needed to restore the right state.
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const bool hadPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    const bool hadWayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");

    qputenv("WAYLAND_DISPLAY", "wayland-1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_FALSE(requestRequiredQtPlatform());
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
    qunsetenv("QT_QPA_PLATFORM");
    EXPECT_TRUE(requestRequiredQtPlatform());
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb");

    // The checks above use EXPECT, which carries on after a failure, so the environment is still
    // restored for the tests that follow in this process.
    hadPlatform ? qputenv("QT_QPA_PLATFORM", savedPlatform) : qunsetenv("QT_QPA_PLATFORM");
    hadWayland ? qputenv("WAYLAND_DISPLAY", savedWayland) : qunsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace kavra
