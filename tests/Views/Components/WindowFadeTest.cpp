// A window's fade on each kind of desktop, on the virtual clock: where it
// starts and ends, how it is shown, what an interruption or a skip leaves,
// that the content takes clicks throughout, and that nothing outlives it.
#include "Views/Components/Motion.h"
#include "Views/Components/WindowFade.h"

#include "fakes/FakeWindowCompositing.h"
#include "fakes/ManualTimerSource.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using State = WindowCompositing::State;
using Rendering = WindowFade::Rendering;

class WindowFadeTest : public ::testing::Test {
protected:
    WindowFadeTest() {
        window->resize(200, 100);
        button = new QPushButton(QStringLiteral("Paste"), window.get());
        button->setGeometry(10, 10, 100, 30);
        fade = std::make_unique<WindowFade>(*window, *clock, desktop, [] { return QColor(20, 30, 40); });
    }
    ~WindowFadeTest() override { fade.reset(); }

    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    std::shared_ptr<test::FakeWindowCompositing> desktop = std::make_shared<test::FakeWindowCompositing>();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton* button = nullptr;
    std::unique_ptr<WindowFade> fade;
};

TEST_F(WindowFadeTest, EachDesktopShowsTheFadeItsOwnWayAndEndsOpaque) {
    struct Case {
        const char* name;
        State desktop;
        Rendering midway;
        double windowOpacityMidway;  // < 0: the fade's own value
        bool overlayMidway;
    };
    const Case cases[] = {
        {"a compositor: the window's opacity", State::composited, Rendering::windowOpacity, -1, false},
        {"none: painted over the content", State::notComposited, Rendering::painted, 1.0, true},
        {"cannot tell: fully opaque", State::unknown, Rendering::opaque, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->current = c.desktop;
        fade->setOpacity(0.0);
        int finished = 0;
        fade->fadeTo(1.0, motion::windowFade(0.18), [&] { ++finished; });
        EXPECT_EQ(fade->opacity(), 0.0);
        clock->advance(96ms);
        const double midway = fade->opacity();
        EXPECT_GT(midway, 0.2);
        EXPECT_LT(midway, 0.8);
        EXPECT_EQ(fade->rendering(), c.midway);
        // The window keeps its opacity in 256 steps.
        EXPECT_NEAR(window->windowOpacity(), c.windowOpacityMidway < 0 ? midway : c.windowOpacityMidway, 0.005);
        const bool overlay = fade->overlay() && !fade->overlay()->isHidden();
        EXPECT_EQ(overlay, c.overlayMidway);
        if (overlay) {
            // The background over the content, as opaque as the window is transparent.
            EXPECT_EQ(fade->overlay()->geometry(), window->rect());
            EXPECT_TRUE(fade->overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        // The content takes clicks throughout: the overlay is not what a click finds.
        EXPECT_EQ(window->childAt(20, 20), button);
        EXPECT_EQ(finished, 0);

        clock->advance(100ms);
        EXPECT_EQ(fade->opacity(), 1.0);
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(fade->isFading());
        EXPECT_EQ(fade->rendering(), Rendering::opaque);
        EXPECT_EQ(window->windowOpacity(), 1.0);
        EXPECT_TRUE(!fade->overlay() || fade->overlay()->isHidden());
        EXPECT_EQ(clock->pendingCount(), 0);  // the frame tick stops at rest
    }
}

TEST_F(WindowFadeTest, AFadeOutEndsAtZeroAndAnInterruptionStartsWhereTheOldFadeStands) {
    for (const State state : {State::composited, State::notComposited}) {
        SCOPED_TRACE(int(state));
        desktop->current = state;
        fade->setOpacity(1.0);
        int outFinished = 0;
        fade->fadeTo(0.0, motion::windowFade(0.14), [&] { ++outFinished; });
        clock->advance(64ms);
        const double stood = fade->opacity();
        ASSERT_GT(stood, 0.0);
        ASSERT_LT(stood, 1.0);

        // Back in: from where it stands, and the replaced fade's end never runs.
        int inFinished = 0;
        fade->fadeTo(1.0, motion::windowFade(0.18), [&] { ++inFinished; });
        EXPECT_EQ(fade->opacity(), stood);
        clock->advance(16ms);
        EXPECT_GT(fade->opacity(), stood);
        clock->advance(500ms);
        EXPECT_EQ(fade->opacity(), 1.0);
        EXPECT_EQ(outFinished, 0);
        EXPECT_EQ(inFinished, 1);

        // Out to the end: 0, shown as the desktop can (never a black window).
        fade->fadeTo(0.0, motion::windowFade(0.14), [&] { ++outFinished; });
        clock->advance(500ms);
        EXPECT_EQ(fade->opacity(), 0.0);
        EXPECT_EQ(outFinished, 1);
        if (state == State::notComposited) {
            EXPECT_EQ(window->windowOpacity(), 1.0);
            EXPECT_EQ(fade->rendering(), Rendering::painted);
        } else {
            EXPECT_EQ(window->windowOpacity(), 0.0);
        }
    }
}

TEST_F(WindowFadeTest, SkippingOrSettingEndsTheFadeAtOnceAndADestroyedWindowLeavesNoTimer) {
    desktop->current = State::notComposited;
    fade->setOpacity(0.0);
    int finished = 0;
    fade->fadeTo(1.0, motion::windowFade(0.18), [&] { ++finished; });
    clock->advance(32ms);
    fade->finish();  // skipped: the end state at once
    EXPECT_EQ(fade->opacity(), 1.0);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(fade->overlay()->isHidden());
    EXPECT_EQ(clock->pendingCount(), 0);

    fade->fadeTo(0.0, motion::windowFade(0.14), [&] { ++finished; });
    clock->advance(32ms);
    fade->setOpacity(1.0);  // set outright: the fade stops, its end never runs
    clock->advance(500ms);
    EXPECT_EQ(fade->opacity(), 1.0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(clock->pendingCount(), 0);

    fade->fadeTo(0.0, motion::windowFade(0.14), [&] { ++finished; });
    clock->advance(32ms);
    EXPECT_GT(clock->pendingCount(), 0);
    fade.reset();
    window.reset();
    EXPECT_EQ(clock->pendingCount(), 0);
    clock->advance(500ms);
    EXPECT_EQ(finished, 1);
}

TEST_F(WindowFadeTest, TheDesktopIsAskedOncePerChangeAndNotAtAllForAnOpaqueWindow) {
    fade->setOpacity(1.0);
    EXPECT_EQ(desktop->asked, 0);
    fade->fadeTo(0.0, motion::windowFade(0.14));
    clock->advance(500ms);
    EXPECT_EQ(desktop->asked, 1);
}

}  // namespace
}  // namespace kavra
