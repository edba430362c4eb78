// The picture of a change of screen, halfway through, for each pair of
// styles: red leaves, blue arrives, over a white host.
#include "Views/ScreenTransition.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPalette>

#include <cstdlib>

namespace kavra {
namespace {

// Plays changes between two one-color pictures on a host widget of the same 200 by 100 size, jumps
// to a chosen point with seek and reads single pixels from a grab, so no test has to wait for an
// animation to run. One test walks a table of style pairs, each with points to probe and the
// colors expected there. The other covers a change without styles, a change started during another
// one, and a resize of the host.
QPixmap solid(Qt::GlobalColor color) {
    QPixmap picture(200, 100);
    picture.fill(color);
    return picture;
}

// Blending rounds, so each channel may be off by up to 4: a half of 255 passes as 127 or 128.
// Alpha is not compared.
bool near(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) <= 4 && std::abs(actual.green() - expected.green()) <= 4 &&
           std::abs(actual.blue() - expected.blue()) <= 4;
}

TEST(ScreenTransition, HalfwayEachStyleDrawsWhereItShould) {
    const QColor white(255, 255, 255), red(255, 0, 0), blue(0, 0, 255);
    // Half of red over white keeps red at 255 and brings green and blue to 255 / 2, about 128;
    // blue works out the same way.
    const QColor halfRed(255, 128, 128), halfBlue(128, 128, 255);
    struct Probe {
        QPoint at;
        QColor color;
    };
    struct Case {
        const char* name;
        ScreenTransitionStyle removal, insertion;
        Qt::LayoutDirection direction;
        QList<Probe> probes;
    };
    using S = ScreenTransitionStyle;
    // Halfway, a picture moving along the bottom edge is shifted by 50 of 100 pixels and one
    // moving along the trailing edge by 100 of 200, so the probes sit on both sides of those
    // lines. Where both pictures overlap, the arriving one is on top, unless its style is none:
    // then the leaving one covers it. In the last case blue at half strength lies over half red:
    // (255 + 0) / 2 = 128, 128 / 2 = 64, (128 + 255) / 2 = 191.
    const Case cases[] = {
        {"unlock → history: out to the bottom, in from the trailing edge",
         S::moveBottom,
         S::moveTrailing,
         Qt::LeftToRight,
         {{{50, 25}, white}, {{50, 75}, red}, {{150, 25}, blue}, {{150, 75}, blue}}},
        {"history → notice: out to the trailing edge over the notice",
         S::moveTrailing,
         S::none,
         Qt::LeftToRight,
         {{{50, 50}, blue}, {{150, 50}, red}}},
        {"right to left, the trailing edge is the left",
         S::moveTrailing,
         S::none,
         Qt::RightToLeft,
         {{{50, 50}, red}, {{150, 50}, blue}}},
        {"notice → unlock: at once out, in from the bottom",
         S::none,
         S::moveBottom,
         Qt::LeftToRight,
         {{{100, 25}, white}, {{100, 75}, blue}}},
        {"picker → history: fading out, in from the trailing edge",
         S::fade,
         S::moveTrailing,
         Qt::LeftToRight,
         {{{50, 50}, halfRed}, {{150, 50}, blue}}},
        {"fading in over nothing", S::none, S::fade, Qt::LeftToRight, {{{100, 50}, halfBlue}}},
        {"list → unlock form: fading out, in from the bottom while fading in",
         S::fade,
         S::fadeMoveBottom,
         Qt::LeftToRight,
         {{{100, 25}, halfRed}, {{100, 75}, QColor(128, 64, 191)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        QPalette palette = host.palette();
        // The white and half-strength probes count on this color showing through, whatever the
        // default palette is.
        palette.setColor(QPalette::Window, white);
        host.setPalette(palette);
        host.setLayoutDirection(c.direction);
        host.resize(200, 100);
        host.show();
        ScreenTransition transition(&host);
        transition.play(solid(Qt::red), c.removal, solid(Qt::blue), c.insertion);
        ASSERT_TRUE(transition.isRunning());
        EXPECT_TRUE(transition.isVisible());
        EXPECT_TRUE(transition.testAttribute(Qt::WA_TransparentForMouseEvents));
        transition.seek(0.5);
        const QImage picture = transition.grab().toImage();
        for (const Probe& probe : c.probes) {
            const QColor actual = picture.pixelColor(probe.at);
            EXPECT_TRUE(near(actual, probe.color))
                << probe.at.x() << "," << probe.at.y() << " is " << actual.name().toStdString() << ", not "
                << probe.color.name().toStdString();
        }
        transition.finish();
        EXPECT_FALSE(transition.isRunning());
        EXPECT_FALSE(transition.isVisible());
    }
}

TEST(ScreenTransition, NothingPlaysWithoutStylesAndANewChangeEndsTheLastOne) {
    QWidget host;
    host.resize(200, 100);
    host.show();
    ScreenTransition transition(&host);
    transition.play(solid(Qt::red), ScreenTransitionStyle::none, solid(Qt::blue), ScreenTransitionStyle::none);
    EXPECT_FALSE(transition.isRunning());
    EXPECT_FALSE(transition.isVisible());

    transition.play(solid(Qt::red), ScreenTransitionStyle::fade, solid(Qt::blue), ScreenTransitionStyle::fade);
    transition.seek(0.8);
    // The first change is left at 0.8. If that progress carried over, blue would already be 80
    // pixels down and the probe at y = 50 would miss it; from a fresh start blue still covers
    // everything.
    transition.play(solid(Qt::blue), ScreenTransitionStyle::moveBottom, solid(Qt::red), ScreenTransitionStyle::fade);
    EXPECT_TRUE(transition.isRunning());
    EXPECT_EQ(transition.removal(), ScreenTransitionStyle::moveBottom);
    const QImage start = transition.grab().toImage();
    EXPECT_TRUE(near(start.pixelColor(100, 50), QColor(0, 0, 255))) << "the second change starts from its own start";

    host.resize(300, 150);
    EXPECT_EQ(transition.size(), QSize(300, 150)) << "it keeps covering its host";
}

}  // namespace
}  // namespace kavra
