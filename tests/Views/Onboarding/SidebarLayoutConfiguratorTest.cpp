/*
 * Puts the layout panel on top of values the fixture owns and checks both directions: stored
 * values must reach the sliders, labels, edge buttons and preview, and user input must come back
 * as recorded writes. A test sets the values before make(), or calls refresh() after changing one
 * later. The write lists tell a user's change from a mere redisplay, which must leave them empty.
 */
#include "Views/Onboarding/SidebarLayoutConfigurator.h"

#include "Views/Onboarding/SidebarPlacementPreview.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <set>

using namespace kavra;

namespace {

// The page's side of the bindings: the values and every write.
class SidebarLayoutConfiguratorTest : public ::testing::Test {
protected:
    // Builds the panel on bindings that capture the fixture, so the getters return a field's value
    // at the time of the call. The panel is sized and shown so that its sliders are laid out
    // before keys, drags and wheel turns are sent to them.
    SidebarLayoutConfigurator& make(double maxPadding = 0) {
        configurator = std::make_unique<SidebarLayoutConfigurator>(
            Binding<double>{.get = [this] { return width; },
                            .set =
                                [this](double value) {
                                    // Stores as well as logs, so that a later read through get
                                    // returns what was written, as a real setting would.
                                    width = value;
                                    widthWrites.push_back(value);
                                }},
            Binding<SidebarPlacementEdge>{.get = [this] { return edge; },
                                          .set =
                                              [this](SidebarPlacementEdge value) {
                                                  edge = value;
                                                  edgeWrites.push_back(value);
                                              }},
            Binding<double>{.get = [this] { return padding; },
                            .set =
                                [this](double value) {
                                    padding = value;
                                    paddingWrites.push_back(value);
                                }},
            maxPadding);
        configurator->resize(440, 360);
        configurator->show();
        return *configurator;
    }

    // Sums the three lists, so zero means that no binding was written at all.
    int writes() const { return int(widthWrites.size() + edgeWrites.size() + paddingWrites.size()); }

    // Drags the slider's handle across its groove in small moves.
    static void dragAcross(QSlider* slider) {
        // The style decides where the handle is, so its rectangle is asked for with the slider's
        // own range and value. initFrom() copies only the general widget state, which is why these
        // are filled in by hand. A press beside the handle would hit the groove, which many styles
        // answer with a page step and not a drag.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->value();
        option.orientation = Qt::Horizontal;
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        QPoint at = handle.center();
        // Takes the point by reference, so each call sends it where the loops have moved it to.
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, slider->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(slider, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        // Goes left past the start and then right past the end, up to 20 px outside the slider, so
        // that both ends of the range are reached as well as the values between.
        for (at.setX(at.x() - 3); at.x() > -20; at.rx() -= 3) send(QEvent::MouseMove, Qt::LeftButton);
        for (; at.x() < slider->width() + 20; at.rx() += 3) send(QEvent::MouseMove, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }

    // The starting width is already the slider's top, so a test that needs room to move up sets a
    // smaller one first.
    double width = 520;
    SidebarPlacementEdge edge = SidebarPlacementEdge::right;
    double padding = 0;
    std::vector<double> widthWrites;
    std::vector<SidebarPlacementEdge> edgeWrites;
    std::vector<double> paddingWrites;
    // Declared last and so destroyed first, while the fields its bindings use still exist.
    std::unique_ptr<SidebarLayoutConfigurator> configurator;
};

// Rounding would give 438 for 437.9 and 1 for 0.99. The 1024 shows that no thousands separator is
// put in.
TEST_F(SidebarLayoutConfiguratorTest, ValueLabelsCutTowardZeroInPlainDigits) {
    EXPECT_EQ(SidebarLayoutConfigurator::valueLabelText(437.9), QStringLiteral("437 px"));
    EXPECT_EQ(SidebarLayoutConfigurator::valueLabelText(440), QStringLiteral("440 px"));
    EXPECT_EQ(SidebarLayoutConfigurator::valueLabelText(0.99), QStringLiteral("0 px"));
    EXPECT_EQ(SidebarLayoutConfigurator::valueLabelText(1024), QStringLiteral("1024 px"));
}

TEST_F(SidebarLayoutConfiguratorTest, ShowingStoredValuesTheSlidersCannotHoldWritesNothing) {
    // The sliders can hold neither number: 800 is past the width's top of 520, and 437.9 is a
    // fraction as well as beyond the 180 that make(120) allows.
    width = 800;
    edge = SidebarPlacementEdge::left;
    padding = 437.9;
    SidebarLayoutConfigurator& panel = make(120);
    panel.refresh();
    // Shrinking and widening the range can move the padding slider without a user, and such moves
    // must not be written back.
    panel.setMaxPadding(0);
    panel.setMaxPadding(600);
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(panel.widthValueLabel()->text(), QStringLiteral("800 px"));
    // Only the handle is clamped; the label and the preview go on showing the stored 800.
    EXPECT_EQ(panel.widthSlider()->value(), panel.widthSlider()->maximum());
    EXPECT_EQ(panel.paddingValueLabel()->text(), QStringLiteral("437 px"));
    EXPECT_EQ(panel.preview()->sidebarWidth(), 800);
    EXPECT_TRUE(panel.edgeButton(SidebarPlacementEdge::left)->isChecked());
    EXPECT_FALSE(panel.edgeButton(SidebarPlacementEdge::right)->isChecked());
    EXPECT_EQ(panel.widthValueLabel()->objectName(), QStringLiteral("OnboardingSidebarWidthValue"));
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("OnboardingSidebarEdgeSelector"))->isVisible(), true);
}

TEST_F(SidebarLayoutConfiguratorTest, TheWidthSliderGivesOnlyTheSeventeenWidthsByKeysDragAndWheel) {
    width = 360;
    SidebarLayoutConfigurator& panel = make();
    QSlider* slider = panel.widthSlider();
    slider->setFocus();
    // Sixteen steps of 10 lead from 360 to 520, so twenty presses run on past the end.
    for (int i = 0; i < 20; ++i) QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Home);
    QTest::keyClick(slider, Qt::Key_End);
    dragAcross(slider);
    // A delta of -120 is one notch towards the user. The drag ended at the right, so a step down
    // has room to change the value.
    QWheelEvent wheel(QPointF(10, 5), slider->mapToGlobal(QPointF(10, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);

    ASSERT_FALSE(widthWrites.empty());
    // Several inputs may write the same width, so the set counts distinct ones: (520 - 360) / 10 +
    // 1 = 17.
    std::set<double> seen(widthWrites.begin(), widthWrites.end());
    for (double value : seen) {
        EXPECT_GE(value, 360);
        EXPECT_LE(value, 520);
        EXPECT_EQ(std::fmod(value, 10.0), 0.0) << value;
    }
    EXPECT_EQ(seen.size(), 17u);
    EXPECT_EQ(panel.widthValueLabel()->text(), SidebarLayoutConfigurator::valueLabelText(width));
    EXPECT_EQ(panel.preview()->sidebarWidth(), width);
    EXPECT_TRUE(paddingWrites.empty());
}

TEST_F(SidebarLayoutConfiguratorTest, ThePaddingRangeIsNeverUnder180) {
    padding = 40;
    SidebarLayoutConfigurator& panel = make();
    // The top is the limit cut to a whole number, with 180 as its floor: 600 stays 600, while 0,
    // 120 and 180.5 all give 180.
    for (const auto& [maxPadding, top] : {std::pair{0.0, 180}, {120.0, 180}, {600.0, 600}, {180.5, 180}}) {
        panel.setMaxPadding(maxPadding);
        EXPECT_EQ(panel.paddingSlider()->minimum(), 0);
        EXPECT_EQ(panel.paddingSlider()->maximum(), top) << maxPadding;
    }
    // Narrowing the range under a padding does not write the clamped value.
    padding = 500;
    // Changing the field tells the panel nothing, so refresh() has to bring in the 500 before the
    // range shrinks.
    panel.refresh();
    panel.setMaxPadding(0);
    EXPECT_TRUE(paddingWrites.empty());
    EXPECT_EQ(panel.paddingValueLabel()->text(), QStringLiteral("500 px"));

    panel.paddingSlider()->setFocus();
    // The handle was clamped to 180, so one step left writes 179 and not 499: a user's move starts
    // from the handle, not from the stored value.
    QTest::keyClick(panel.paddingSlider(), Qt::Key_Left);
    EXPECT_EQ(paddingWrites, std::vector<double>{179});
    EXPECT_EQ(panel.paddingValueLabel()->text(), QStringLiteral("179 px"));
}

TEST_F(SidebarLayoutConfiguratorTest, EdgeButtonsChooseOneEdgeAndTheChosenOneWritesNothing) {
    SidebarLayoutConfigurator& panel = make();
    QAbstractButton* leftButton = panel.edgeButton(SidebarPlacementEdge::left);
    QAbstractButton* rightButton = panel.edgeButton(SidebarPlacementEdge::right);
    EXPECT_EQ(leftButton->objectName(), QStringLiteral("OnboardingSidebarEdgeLeftButton"));
    EXPECT_EQ(rightButton->accessibleName(), QStringLiteral("Right"));

    // Right is the fixture's starting edge, so this click hits the button that is already checked.
    QTest::mouseClick(rightButton, Qt::LeftButton);
    EXPECT_TRUE(edgeWrites.empty());
    EXPECT_TRUE(rightButton->isChecked());

    // Two clicks but one write, since the second finds left already chosen.
    QTest::mouseClick(leftButton, Qt::LeftButton);
    QTest::mouseClick(leftButton, Qt::LeftButton);
    EXPECT_EQ(edgeWrites, std::vector{SidebarPlacementEdge::left});
    EXPECT_TRUE(leftButton->isChecked());
    EXPECT_FALSE(rightButton->isChecked());
    EXPECT_EQ(panel.preview()->edge(), SidebarPlacementEdge::left);
}

}  // namespace
