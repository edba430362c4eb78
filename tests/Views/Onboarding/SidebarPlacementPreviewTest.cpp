#include "Views/Onboarding/SidebarPlacementPreview.h"

#include <gtest/gtest.h>

using namespace kavra;

namespace {

constexpr auto left = SidebarPlacementEdge::left;
constexpr auto right = SidebarPlacementEdge::right;

TEST(SidebarPlacementPreviewTest, GeometryFollowsWidthEdgeAndPadding) {
    const struct {
        double region, width;
        SidebarPlacementEdge edge;
        double padding;
        SidebarPreviewPanel panel;
    } cases[] = {
        // 45 % at 360, 80 % at 520 and above, linearly between.
        {400, 360, left, 0, {.x = 0, .width = 180}},
        {400, 440, left, 0, {.x = 0, .width = 250}},
        {400, 520, left, 0, {.x = 0, .width = 320}},
        {400, 800, left, 0, {.x = 0, .width = 320}},
        {400, 300, left, 0, {.x = 0, .width = 180}},
        // Flush right without padding; the padding moves it unscaled.
        {400, 520, right, 0, {.x = 80, .width = 320}},
        {400, 520, right, 30, {.x = 50, .width = 320}},
        {400, 520, left, 30, {.x = 30, .width = 320}},
        // A padding beyond the room puts it flush on the other side.
        {400, 520, right, 900, {.x = 0, .width = 320}},
        {400, 520, left, 900, {.x = 80, .width = 320}},
        // Never under 120: it overhangs the left edge when placed right.
        {100, 360, left, 40, {.x = 0, .width = 120}},
        {100, 360, right, 40, {.x = -20, .width = 120}},
        {0, 360, left, 0, {.x = 0, .width = 120}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sidebarPreviewPanel(c.region, c.width, c.edge, c.padding), c.panel)
            << c.region << " " << c.width << " " << c.padding;
}

TEST(SidebarPlacementPreviewTest, TheWidgetDrawsThePanelTenPixelsClearAboveAndBelow) {
    SidebarPlacementPreview preview;
    preview.resize(400, 300);
    EXPECT_EQ(preview.height(), 100);
    preview.setValues(440, right, 20);
    EXPECT_EQ(preview.panelRect(), QRectF(130, 10, 250, 80));
}

}  // namespace
