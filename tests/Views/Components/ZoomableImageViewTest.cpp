// The zoomable image view driven by synthesized Qt events, in a 400x400 view.
#include "Views/Components/ZoomableImageView.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <memory>

namespace kavra::test {
namespace {

// The view holds a 200x100 image, which fits into the 400x400 view as 400x200. The two counters
// follow the signals stateChanged and tapped, so a test can tell a reported gesture from a value
// put in by a setter.
class ZoomableImageViewTest : public ::testing::Test {
protected:
    ZoomableImageViewTest() {
        view.resize(400, 400);
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        view.setImage(image);
        QObject::connect(&view, &ZoomableImageView::stateChanged, [this](double, QPointF) { ++reports; });
        QObject::connect(&view, &ZoomableImageView::tapped, [this] { ++taps; });
    }

    // `at` in widget coordinates (y down).
    void gesture(Qt::NativeGestureType type, double value, QPointF at = {200, 200}) {
        // One point serves as local, scene and global position; 2 is the finger count.
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, at, value, {});
        QCoreApplication::sendEvent(&view, &event);
    }
    void wheel(QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers, QPointF at = {200, 200}) {
        QWheelEvent event(at, at, pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    }
    void mouse(QEvent::Type type, QPointF at) {
        // Qt wants the button that changed and then the buttons held: a move changes none while
        // the left one is held, and a release leaves none held.
        QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }

    ZoomableImageView view;
    int reports = 0;
    int taps = 0;
};

// A zoom multiplies the scale by 1 + value. At 20, the factor 1.5 would give 30 and is held at 20,
// and the offset stays although the pointer is off centre. From 0.1, the factor 2 gives 0.2 and
// the factor 0 stops at 0.1. The three gestures report, the held one included; the setters do not.
TEST_F(ZoomableImageViewTest, ZoomStaysWithinItsBounds) {
    view.setCurrentScale(20);
    view.setCurrentOffset({7, 9});
    gesture(Qt::ZoomNativeGesture, 0.5, {300, 100});
    EXPECT_DOUBLE_EQ(view.currentScale(), 20);
    EXPECT_NEAR(view.currentOffset().x(), 7, 1e-9);
    EXPECT_NEAR(view.currentOffset().y(), 9, 1e-9);

    view.setCurrentScale(0.1);
    gesture(Qt::ZoomNativeGesture, 1.0);
    EXPECT_NEAR(view.currentScale(), 0.2, 1e-9);
    gesture(Qt::ZoomNativeGesture, -1.0);
    EXPECT_NEAR(view.currentScale(), 0.1, 1e-9);
    EXPECT_EQ(reports, 3);
}

TEST_F(ZoomableImageViewTest, ThePointUnderThePointerStaysPut) {
    const QPointF pointer(300, 100);  // model (300, 300)
    const QRectF before = view.imageRect();
    // Where in the image the pointer is, as fractions: 300 / 400 = 0.75 across and (300 - 100) /
    // 200 = 1 up. After the zoom the same fractions must give model (300, 300) again.
    const double u = (300 - before.x()) / before.width();
    const double v = (300 - before.y()) / before.height();
    gesture(Qt::ZoomNativeGesture, 0.75, pointer);
    const QRectF after = view.imageRect();
    EXPECT_NEAR(after.x() + u * after.width(), 300, 1e-6);
    EXPECT_NEAR(after.y() + v * after.height(), 300, 1e-6);
}

TEST_F(ZoomableImageViewTest, CtrlWheelZoomsAndThePlainWheelPans) {
    wheel({}, {0, 120}, Qt::ControlModifier);  // one notch: 10 points
    EXPECT_NEAR(view.currentScale(), 1.1, 1e-9);
    wheel({0, -10}, {0, -120}, Qt::ControlModifier);  // the pixel delta wins
    // Steps multiply: 1.1 * 0.9 = 0.99, not back to 1.
    EXPECT_NEAR(view.currentScale(), 1.1 * 0.9, 1e-9);

    view.setCurrentScale(1);
    view.setCurrentOffset({});
    wheel({3, 4}, {3, 4}, Qt::NoModifier);
    EXPECT_EQ(view.currentOffset(), QPointF(3, -4));
    EXPECT_DOUBLE_EQ(view.currentScale(), 1);
}

// A scale of 1.5 is still doubled, to 3; 1.6 goes back to 1 and loses its offset.
TEST_F(ZoomableImageViewTest, SmartZoomDoublesOrResets) {
    view.setCurrentScale(1.5);
    gesture(Qt::SmartZoomNativeGesture, 0);
    EXPECT_NEAR(view.currentScale(), 3.0, 1e-9);
    view.setCurrentScale(1.6);
    view.setCurrentOffset({20, 30});
    gesture(Qt::SmartZoomNativeGesture, 0);
    EXPECT_DOUBLE_EQ(view.currentScale(), 1.0);
    EXPECT_EQ(view.currentOffset(), QPointF());
    EXPECT_EQ(reports, 2);
}

// A travel of 4.9 points still makes a click, 5 do not; both presses pan by what they travelled.
TEST_F(ZoomableImageViewTest, AShortPressIsAClickAndALongerOneOnlyPans) {
    mouse(QEvent::MouseButtonPress, {100, 100});
    mouse(QEvent::MouseMove, {104.9, 100});
    mouse(QEvent::MouseButtonRelease, {104.9, 100});
    EXPECT_EQ(taps, 1);
    EXPECT_NEAR(view.currentOffset().x(), 4.9, 1e-9);

    view.setCurrentOffset({});
    mouse(QEvent::MouseButtonPress, {100, 100});
    mouse(QEvent::MouseMove, {100, 105});
    mouse(QEvent::MouseButtonRelease, {100, 105});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(view.currentOffset(), QPointF(0, -5));  // y grows upward
}

TEST_F(ZoomableImageViewTest, ADoubleClickResetsAfterOneClick) {
    view.setCurrentScale(3);
    view.setCurrentOffset({10, 10});
    mouse(QEvent::MouseButtonPress, {50, 50});
    mouse(QEvent::MouseButtonRelease, {50, 50});
    mouse(QEvent::MouseButtonDblClick, {50, 50});
    // The release that ends the double click must not count as a second tap.
    mouse(QEvent::MouseButtonRelease, {50, 50});
    EXPECT_EQ(taps, 1);
    EXPECT_DOUBLE_EQ(view.currentScale(), 1);
    EXPECT_EQ(view.currentOffset(), QPointF());
}

TEST_F(ZoomableImageViewTest, AWideImageIsFittedThenScaled) {
    // 200x100 fits at factor 2, as 400x200, which leaves 100 above and below. At scale 2 it grows
    // about the centre to 800x400, so x becomes -200 and y 0.
    EXPECT_EQ(view.imageRect(), QRectF(0, 100, 400, 200));
    view.setCurrentScale(2);
    EXPECT_EQ(view.imageRect(), QRectF(-200, 0, 800, 400));

    // Without an image nothing is drawn, yet the events still count.
    view.setImage({});
    EXPECT_TRUE(view.imageRect().isEmpty());
    gesture(Qt::ZoomNativeGesture, 1.0);
    // Taking the image away kept the scale of 2, so a zoom by the factor 2 gives 4.
    EXPECT_NEAR(view.currentScale(), 4, 1e-9);
}

}  // namespace
}  // namespace kavra::test
