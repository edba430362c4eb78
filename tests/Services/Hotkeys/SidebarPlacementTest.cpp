/*
 * Checks the sidebar's geometry as plain calculations, with no window or desktop involved. Tables
 * of visible frames and layouts pin down the panel rectangle, the largest edge padding and the
 * choice of screen, each against worked numbers. The last test takes the step before these: it
 * writes raw preferences to a store in a temporary directory and checks the layout read back from
 * them. Expected layouts and inputs are built by the same small helper, so its argument order
 * matters in every table.
 */
#include "Services/Hotkeys/SidebarPlacement.h"

#include "support/TempDir.h"

#include "Platform/UserDefaults.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;

namespace {

SidebarLayout layout(double width, SidebarPlacementEdge edge, double padding) {
    return {.preferredWidth = width, .preferredEdge = edge, .preferredEdgePadding = padding};
}

constexpr auto left = SidebarPlacementEdge::left;
constexpr auto right = SidebarPlacementEdge::right;

}  // namespace

// Width is settled before padding, because the padding may use only the space the width leaves. On
// the 1000-wide frame a preferred 1024 is cut to 90%, 900, so a left padding of 500 shrinks to 100
// and both edges give x = 2020. The frame at x = 1920 also shows that results keep the screen's
// own offset.
TEST(SidebarPlacement, PanelRectOnAVisibleFrame) {
    const QRect vf1440(0, 25, 1440, 875);
    const QRect offset(1920, 0, 1000, 1040);
    const struct {
        QRect visibleFrame;
        SidebarLayout layout;
        QRectF rect;
    } cases[] = {
        {vf1440, layout(520, right, 0), QRectF(920, 25, 520, 875)},
        {vf1440, layout(520, left, 0), QRectF(0, 25, 520, 875)},
        {vf1440, layout(520, left, 30), QRectF(30, 25, 520, 875)},
        // A stored 2000 reads as 1024; the free space 920 caps it: the panel reaches the left edge.
        {vf1440, layout(520, right, 1024), QRectF(0, 25, 520, 875)},
        {offset, layout(1024, right, 0), QRectF(1920 + 100, 0, 900, 1040)},
        {offset, layout(1024, left, 500), QRectF(1920 + 100, 0, 900, 1040)},
        // Under 400 points wide the panel is narrower than the minimum width.
        {QRect(0, 0, 300, 600), layout(360, right, 0), QRectF(30, 0, 270, 600)},
        {QRect(0, 0, 4000, 600), layout(1024, right, 2000), QRectF(4000 - 1024 - 1024, 0, 1024, 600)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sidebarPlacement::calculatePanelRect(c.visibleFrame, c.layout), c.rect)
            << c.visibleFrame.width() << " " << c.layout.preferredWidth;
}

TEST(SidebarPlacement, LargestPadding) {
    const QRect vf1920(0, 0, 1920, 1080);
    EXPECT_EQ(sidebarPlacement::maxEdgePadding(vf1920, 520), 1024);  // 1400 capped
    EXPECT_EQ(sidebarPlacement::maxEdgePadding(vf1920, 1800), 896);  // width capped at 1024
    // The width is first cut to 90% of the frame, 900 here, which leaves 100; on the 300-wide
    // frame it becomes 270 and leaves 30.
    EXPECT_EQ(sidebarPlacement::maxEdgePadding(QRect(0, 0, 1000, 800), 1024), 100);
    EXPECT_EQ(sidebarPlacement::maxEdgePadding(QRect(0, 0, 300, 800), 360), 30);
}

TEST(SidebarPlacement, ScreenChoiceByTheLargerShareThenTheEarlierScreen) {
    const QList<SidebarScreen> screens = {{QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 780)},
                                          {QRect(1000, 0, 1000, 800), QRect(1000, 0, 1000, 780)}};
    // The window spans x 900 to 1200, so 100 of its width falls on screen 0 and 200 on screen 1.
    EXPECT_EQ(sidebarPlacement::screenForWindowFrame(screens, QRect(900, 100, 300, 200)), 1);
    EXPECT_EQ(sidebarPlacement::screenForWindowFrame(screens, QRect(700, 100, 400, 200)), 0);
    EXPECT_EQ(sidebarPlacement::screenForWindowFrame(screens, QRect(900, 100, 200, 200)), 0);  // equal shares
    // A window that overlaps no screen gives no index, not the nearest screen; the caller has to
    // handle that.
    EXPECT_EQ(sidebarPlacement::screenForWindowFrame(screens, QRect(3000, 0, 100, 100)), std::nullopt);
    EXPECT_EQ(sidebarPlacement::screenForWindowFrame({}, QRect(0, 0, 100, 100)), std::nullopt);
    EXPECT_EQ(sidebarPlacement::screenContaining(screens, QPoint(1500, 10)), 1);
    EXPECT_EQ(sidebarPlacement::screenContaining(screens, QPoint(-5, 10)), std::nullopt);
}

// Out-of-range numbers are clamped (200 becomes 360), but a width of 0 gives the default 520, not
// the minimum. Edge names are case-sensitive, and a number stored as text, such as "600", is not
// converted.
TEST(SidebarPlacement, StoredPreferencesAreClampedAndUnknownValuesKeepTheDefaults) {
    TempDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("prefs.json")));
    const struct {
        QVariant width;
        QVariant edge;
        QVariant padding;
        SidebarLayout expected;
    } cases[] = {
        {200.0, QStringLiteral("left"), 10.0, layout(360, left, 10)},
        {5000.0, QStringLiteral("right"), 2000.0, layout(1024, right, 1024)},
        {0.0, QStringLiteral("Left"), -4.0, layout(520, right, 0)},
        {QVariant(), QStringLiteral("top"), QVariant(), layout(520, right, 0)},
        {QStringLiteral("600"), 3, QStringLiteral("x"), layout(520, right, 0)},
        {700.5, QVariant(), 12.25, layout(700.5, right, 12.25)},
    };
    for (const auto& c : cases) {
        // Without this, a row that leaves a key out would read the previous row's value instead of
        // the default.
        defaults.clear();
        // An invalid QVariant stands for a key that was never stored.
        if (c.width.isValid()) {
            if (c.width.typeId() == QMetaType::Double)
                defaults.setDouble(SidebarLayout::preferredWidthKey, c.width.toDouble());
            else
                defaults.setString(SidebarLayout::preferredWidthKey, c.width.toString());
        }
        if (c.edge.isValid()) {
            // The setter follows the QVariant's type, so the integer 3 is stored as a number and
            // tests an edge of the wrong type.
            if (c.edge.typeId() == QMetaType::QString)
                defaults.setString(SidebarLayout::preferredEdgeKey, c.edge.toString());
            else
                defaults.setInteger(SidebarLayout::preferredEdgeKey, c.edge.toInt());
        }
        if (c.padding.isValid()) {
            if (c.padding.typeId() == QMetaType::Double)
                defaults.setDouble(SidebarLayout::preferredEdgePaddingKey, c.padding.toDouble());
            else
                defaults.setString(SidebarLayout::preferredEdgePaddingKey, c.padding.toString());
        }
        EXPECT_EQ(SidebarLayout::read(defaults), c.expected) << c.width.toString().toStdString();
    }
}
