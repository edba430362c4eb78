/*
 * Walks the sound page of the walkthrough through entry, clicks, animation and model changes from
 * outside. The tests reach it through enter() or the bar's Next button, act on option buttons
 * found by name, and read the result from three places: the marks, the stored defaults and the log
 * of the fake sound player. The model has to be set before the page is entered, because the marks
 * are taken at that moment and do not follow the model later. Time moves only where a test
 * advances it, so a spring can be looked at half-way.
 */
#include "Views/Onboarding/OnboardingFixture.h"

#include "Platform/UserDefaults.h"
#include "ViewModels/AppModel.h"
#include "Views/Onboarding/OnboardingSoundStep.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace kavra {
namespace {

using namespace std::chrono_literals;

class OnboardingSoundStepTest : public test::OnboardingTest {
protected:
    // Keeps a window that is already open and shows the walkthrough only when there is none, so
    // resetting window first is what forces a newly built page.
    OnboardingSoundStep& enter() {
        if (!window) showWalkthrough();
        goTo(OnboardingStep::soundSetup);
        auto* step = qobject_cast<OnboardingSoundStep*>(page());
        EXPECT_NE(step, nullptr);
        return *step;
    }
    // Collects every selected option, so comparing with a one-name list also fails when two
    // options are marked at once. An empty list means no mark.
    QStringList chosen(const OnboardingSoundStep& step) const {
        QStringList names;
        for (SoundOptionButton* option : step.options())
            if (option->isSelected()) names << option->name();
        return names;
    }
    SoundOptionButton* option(const char* name) {
        return view()->findChild<SoundOptionButton*>(QStringLiteral("SoundOption_") + QLatin1String(name));
    }
};

TEST_F(OnboardingSoundStepTest, ThePageOpensOnTheStoredChoice) {
    // With sound off, Off is marked although Ping is still stored. An enabled name that has no
    // button, such as Basso, marks nothing instead of falling back to another option.
    const struct {
        const char* name;
        bool enabled;
        const char* sound;
        QStringList expected;
    } cases[] = {{"sound off", false, "Ping", {"Off"}},
                 {"Ping on", true, "Ping", {"Ping"}},
                 {"unknown name", true, "Basso", {}}};
    makeOpenPlainModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An open page would keep the marks of the case before, so it has to go before the model
        // changes.
        window.reset();
        model->setCopySoundEnabled(c.enabled);
        model->setCopySoundName(QString::fromLatin1(c.sound));
        // Cleared after the setters, so the log holds only what entering the page does.
        sounds->log.clear();
        OnboardingSoundStep& step = enter();
        EXPECT_EQ(chosen(step), c.expected);
        EXPECT_FALSE(sounds->log.join(QLatin1Char(' ')).contains(QStringLiteral("play")));
    }
    QStringList ids;
    for (SoundOptionButton* option : qobject_cast<OnboardingSoundStep*>(page())->options()) ids << option->objectName();
    EXPECT_EQ(ids, (QStringList{"SoundOption_Off", "SoundOption_Pop", "SoundOption_Submarine", "SoundOption_Glass",
                                "SoundOption_Ping", "SoundOption_Sosumi", "SoundOption_Tink"}));
}

TEST_F(OnboardingSoundStepTest, ChoicesAreStoredAndPlayedAndOffPlaysNothing) {
    OnboardingSoundStep& step = enter();
    // The second Ping click shows that choosing the marked option plays it again. Off clears only
    // the enabled flag and leaves Ping stored, so its row looks for the absence of "play Ping".
    const struct {
        const char* click;
        bool enabled;
        const char* stored;
        bool plays;
    } clicks[] = {{"Ping", true, "Ping", true},
                  {"Ping", true, "Ping", true},
                  {"Off", false, "Ping", false},
                  {"Tink", true, "Tink", true}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.click);
        sounds->log.clear();
        option(c.click)->click();
        EXPECT_EQ(UserDefaults::standard().boolValue(AppModel::copySoundEnabledKey), c.enabled);
        EXPECT_EQ(UserDefaults::standard().stringValue(AppModel::copySoundNameKey), QString::fromLatin1(c.stored));
        EXPECT_EQ(sounds->log.contains(QStringLiteral("play ") + QLatin1String(c.stored)), c.plays)
            << sounds->log.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(chosen(step), QStringList{QString::fromLatin1(c.click)});
    }
    EXPECT_EQ(option("Off")->displayName(), QStringLiteral("Off"));
}

// A click moves the marks at once and their look with a spring: the new
// choice takes it as the old one loses it, a second click mid-way turns each
// from where it stands, and at rest the looks are the marks.
TEST_F(OnboardingSoundStepTest, AClickChangesTheMarksLookWithASpring) {
    OnboardingSoundStep& step = enter();
    advance(2s);  // past the entrance
    option("Ping")->click();
    advance(1s);
    ASSERT_EQ(option("Ping")->look(), 1.0);

    option("Tink")->click();
    EXPECT_EQ(chosen(step), QStringList{QStringLiteral("Tink")});
    EXPECT_EQ(option("Tink")->look(), 0.0);
    EXPECT_EQ(option("Ping")->look(), 1.0);
    advance(60ms);
    const double tink = option("Tink")->look();
    EXPECT_GT(tink, 0.0);
    EXPECT_LT(tink, 1.0);
    EXPECT_LT(option("Ping")->look(), 1.0);
    option("Off")->click();
    EXPECT_EQ(chosen(step), QStringList{QStringLiteral("Off")});
    // No time has passed since tink was read, so the click itself must not make the look jump.
    EXPECT_EQ(option("Tink")->look(), tink);
    advance(1s);
    for (SoundOptionButton* each : step.options()) EXPECT_EQ(each->look(), each->isSelected() ? 1.0 : 0.0);

    option("Pop")->click();
    advance(50ms);
    // Makes sure the spring is still running, or the reset below would prove nothing.
    ASSERT_TRUE(step.isAnimating());
    window.reset();  // mid-way: nothing runs on
    advance(1s);
}

TEST_F(OnboardingSoundStepTest, OutsideChangesMoveTheCheckboxButNotTheMarks) {
    makeOpenPlainModel();
    model->setCopySoundEnabled(true);
    model->setCopySoundName(QStringLiteral("Pop"));
    OnboardingSoundStep& step = enter();
    model->setCopySoundName(QStringLiteral("Glass"));
    model->setCopySoundEnabled(false);
    EXPECT_EQ(chosen(step), QStringList{"Pop"});
    EXPECT_TRUE(step.launchAtLoginToggle()->isChecked());
    model->setOnboardingStartAtLogin(false);
    EXPECT_FALSE(step.launchAtLoginToggle()->isChecked());
    // Checked again, because the click below toggles and has to end on cleared.
    model->setOnboardingStartAtLogin(true);

    // Cleared, left and entered again: still cleared.
    step.launchAtLoginToggle()->click();
    EXPECT_FALSE(model->onboardingStartAtLogin());
    barButton("OnboardingNextButton")->click();
    rest();
    barButton("OnboardingBackButton")->click();
    rest();
    auto* again = qobject_cast<OnboardingSoundStep*>(page());
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->launchAtLoginToggle()->isChecked());
    EXPECT_EQ(again->launchAtLoginToggle()->objectName(), QStringLiteral("OnboardingLaunchAtLoginToggle"));
    // The marks ignored the disabling done above while the page was open; entering again reads the
    // model and lands on Off.
    EXPECT_EQ(chosen(*again), QStringList{"Off"});
}

TEST_F(OnboardingSoundStepTest, EachOptionStartsItsEntranceFiftyMillisecondsAfterTheOneBefore) {
    showWalkthrough();
    goTo(OnboardingStep::multiSelectTutorial);
    barButton("OnboardingNextButton")->click();
    // With starts 50 ms apart, this moment falls after the first option's start and before the
    // second's.
    advance(225ms);
    auto* step = qobject_cast<OnboardingSoundStep*>(page());
    ASSERT_NE(step, nullptr);
    // A missing effect counts as fully drawn, so the check at rest holds whether the effect stays
    // at 1.0 or is removed.
    const auto opacity = [&](int i) {
        auto* effect = qobject_cast<MotionEffect*>(step->options().at(i)->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    EXPECT_GT(opacity(0), 0.0);
    EXPECT_EQ(opacity(1), 0.0);
    rest();
    for (int i = 0; i < step->options().size(); ++i) EXPECT_EQ(opacity(i), 1.0);
}

}  // namespace
}  // namespace kavra
