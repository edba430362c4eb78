// The delegate on the virtual clock, offscreen: the idle check's rhythm and
// the refresh of a stale main list when a normal window becomes active or
// visible, and the reopen.
#include "Application/AppDelegate.h"

#include "Application/AppWindows.h"
#include "ViewModels/AppModelFixture.h"
#include "support/TestApplication.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace kavra {
namespace {

[[maybe_unused]] const bool gui = test::requestGuiApplication();

using namespace std::chrono_literals;

class AppDelegateTest : public test::AppModelTest {
protected:
    std::unique_ptr<AppDelegate> makeDelegate() {
        return std::make_unique<AppDelegate>(AppDelegate::Options{
            .timerSource = clock,
            .idleCheck = [this](AppModel&) { ++idleChecks; },
            .isUITest = false,
        });
    }
    int idleChecks = 0;
};

TEST_F(AppDelegateTest, IdleCheckRunsEvery30SecondsAndNeedsAModel) {
    AppModel& model = makeOpenPlainModel();
    auto delegate = makeDelegate();
    delegate->startIdleCheckTimer();
    clock->advance(30s);
    EXPECT_EQ(idleChecks, 0);  // no model handed over yet

    delegate->setAppModel(&model);
    clock->advance(29s);
    EXPECT_EQ(idleChecks, 0);
    clock->advance(1s);
    EXPECT_EQ(idleChecks, 1);
    clock->advance(60s);
    EXPECT_EQ(idleChecks, 3);

    delegate->startIdleCheckTimer();  // a restart replaces the timer, never doubles it
    clock->advance(30s);
    EXPECT_EQ(idleChecks, 4);

    this->model.reset();  // the model is gone: the timer goes on and does nothing
    clock->advance(30s);
    EXPECT_EQ(idleChecks, 4);
}

TEST_F(AppDelegateTest, ANormalWindowRefreshesAStaleMainListOnceAndAToolWindowNever) {
    AppModel& model = makeOpenPlainModel();
    auto delegate = makeDelegate();
    delegate->setAppModel(&model);
    delegate->applicationDidFinishLaunching();

    model.refreshRecentResultsForActiveSurfaces();  // the main window is hidden: marked stale
    ASSERT_TRUE(model.mainResultsStale());

    QWindow tool;
    tool.setFlags(Qt::Tool);
    tool.resize(200, 100);
    tool.show();
    tool.requestActivate();
    QCoreApplication::processEvents();
    delegate->handleMainWindowVisibility(&tool);
    EXPECT_TRUE(model.mainResultsStale());

    QWindow hidden;
    delegate->handleMainWindowVisibility(&hidden);  // not visible
    EXPECT_TRUE(model.mainResultsStale());

    QWindow normal;
    normal.resize(300, 200);
    normal.show();
    normal.requestActivate();
    for (int i = 0; i < 20 && model.mainResultsStale(); ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(model.mainResultsStale());  // by the delegate's own observers

    model.refreshRecentResultsForActiveSurfaces();
    delegate->handleMainWindowVisibility(&normal);
    EXPECT_FALSE(model.mainResultsStale());
}

TEST_F(AppDelegateTest, ReopenAlwaysAnswersTrueAndRefreshesAStaleList) {
    AppModel& model = makeOpenPlainModel();
    auto delegate = makeDelegate();
    int made = 0;
    delegate->makeMainWindow = [&] { ++made; };
    delegate->setAppModel(&model);
    model.refreshRecentResultsForActiveSurfaces();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(made, 1);  // no main window existed
    EXPECT_FALSE(model.mainResultsStale());
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(true));
    EXPECT_EQ(made, 1);
}

// A launch's reopen brings the main window up whatever else is shown: the
// note shown once the last window closed is a window of ours, no main one.
TEST_F(AppDelegateTest, ALaunchsReopenBringsTheMainWindowUpWhateverElseIsShown) {
    auto delegate = makeDelegate();
    int made = 0;
    delegate->makeMainWindow = [&] { ++made; };
    QMessageBox note(QMessageBox::Information, QStringLiteral("Kavra Clipboard"),
                     QStringLiteral("Kavra keeps running and recording your copies."), QMessageBox::Ok);
    note.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(AppWindows::hasVisibleWindow());
    delegate->reopenFromLaunch();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(note.isVisible());
}

// The launch's front-bringing re-applies the taskbar policy at each attempt:
// it goes on while a visible window never had the focus, and ends once one
// had it or none is visible, so a window opened from the tray afterwards
// keeps what the tray gave it.
TEST_F(AppDelegateTest, FrontBringingEndsOnceAWindowHadTheFocusOrNoneIsVisible) {
    auto delegate = makeDelegate();
    ActivationPolicy& policy = ActivationPolicy::shared();
    const auto attemptsRun = [&] {
        policy.set(ActivationPolicy::Policy::accessory);
        clock->advance(AppDelegate::frontAttemptInterval);
        QCoreApplication::processEvents();
        // Without a model an attempt sets the regular policy.
        return policy.current() == ActivationPolicy::Policy::regular;
    };

    QWidget window;
    window.resize(300, 200);
    delegate->ensureAppIsFrontmost(20);
    EXPECT_FALSE(attemptsRun()) << "no window is visible";

    delegate->ensureAppIsFrontmost(20);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
    window.hide();
    QCoreApplication::processEvents();
    QWidget later;
    later.setAttribute(Qt::WA_ShowWithoutActivating);
    later.resize(300, 200);
    later.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(attemptsRun()) << "a window had the focus";
    policy.set(ActivationPolicy::Policy::regular);
}

// An automated run keeps a main window on screen: with none it builds the
// fallback window, and drops it once another normal window shows. An
// ordinary launch never builds one.
TEST_F(AppDelegateTest, AnAutomatedRunWithoutAWindowShowsTheFallbackWindowUntilAnotherShows) {
    AppModel& model = makeOpenPlainModel();
    for (const bool automated : {false, true}) {
        SCOPED_TRACE(automated ? "automated run" : "ordinary launch");
        AppDelegate delegate(AppDelegate::Options{.timerSource = clock, .idleCheck = {}, .isUITest = automated});
        delegate.setAppModel(&model);
        delegate.ensureUITestMainWindowVisible(3);
        clock->advance(2s);
        if (!automated) {
            EXPECT_EQ(delegate.uiTestFallbackWindow(), nullptr);
            continue;
        }
        QPointer<QWidget> fallback = delegate.uiTestFallbackWindow();
        ASSERT_NE(fallback, nullptr);
        EXPECT_TRUE(fallback->isVisible());
        EXPECT_EQ(fallback->objectName(), QStringLiteral("UITestFallbackMainWindow"));
        EXPECT_EQ(fallback->windowTitle(), QStringLiteral("Kavra Clipboard Manager"));

        QWidget other;
        other.resize(300, 200);
        other.show();
        delegate.ensureUITestMainWindowVisible(1);
        clock->advance(2s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(delegate.uiTestFallbackWindow(), nullptr);
        EXPECT_TRUE(fallback.isNull());
    }
}

}  // namespace
}  // namespace kavra
