/*
 * Finishes the walkthrough with a real LoginItemManager that works in a temporary configuration
 * folder, once for each row of a table. A run prepares the folder and any earlier entry, hands the
 * manager to the model through its options, sets the tick on the sound page, then presses the
 * button on the last page. Afterwards it checks the model's flags, the screen shown, the entry
 * file on disk and the error banner.
 */
#include "Views/Onboarding/OnboardingFixture.h"

#include "Platform/UserDefaults.h"
#include "Services/System/LoginItemManager.h"
#include "ViewModels/AppModel.h"
#include "Views/Onboarding/OnboardingSoundStep.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QFile>

#include <gtest/gtest.h>

namespace kavra {
namespace {

enum class Run { first, reopened };
enum class Entry { absent, present };
enum class Folder { writable, unwritable };

struct CompletionCase {
    const char* name;
    Run run;
    // The state the box is brought to before finishing, whichever state it starts in.
    bool ticked;
    Entry before;
    Folder folder;
    int clicks;
    bool entryAfter;
    // Whether the mode picker comes next. In the table that is so for the first runs and not for
    // the reopened ones.
    bool modeChoice;
    const char* error;  // the start of the banner, or null
};

class OnboardingCompletionTest : public test::OnboardingTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(OnboardingCompletionTest, GetStartedCompletesWithTheRealAutostartEntry) {
    const CompletionCase& c = GetParam();
    test::TempDir config;
    // A plain file where the configuration folder should be: nothing can be made
    // under it.
    const QString configHome =
        c.folder == Folder::writable ? config.path() : config.filePath(QStringLiteral("not-a-folder"));
    // Opening for writing creates the file, and the blocker closes it at the end of this block,
    // before the manager is made.
    if (c.folder == Folder::unwritable) {
        QFile blocker(configHome);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    auto autostart = std::make_shared<LoginItemManager>(
        LoginItemManager::Options{.configHome = configHome, .executablePath = QStringLiteral("/usr/bin/kavra")});
    // Writes the entry before the model exists, so its bytes can be compared at the end.
    if (c.before == Entry::present) autostart->setEnabled(true);
    const QByteArray entryBefore = c.before == Entry::present ? [&] {
        QFile f(autostart->entryPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }() : QByteArray();

    AppModelOptions given = options();
    // Has to be in the options before makeModel, which takes them over.
    given.dependencies->loginItemManager = autostart;
    SecurityModeManager::set(SecurityMode::plain);
    makeModel(std::move(given));
    showWalkthrough(c.run == Run::reopened);
    goTo(OnboardingStep::soundSetup);
    auto* sound = qobject_cast<OnboardingSoundStep*>(page());
    ASSERT_NE(sound, nullptr);
    // A click toggles, so it is made only when the box differs from the wanted state.
    if (sound->launchAtLoginToggle()->isChecked() != c.ticked) sound->launchAtLoginToggle()->click();
    goTo(OnboardingStep::sidebarBehavior);
    QPushButton* done = barButton("OnboardingCompleteButton");
    // Events are not settled between the clicks, so a second one comes before the test has let the
    // first one's queued work run.
    for (int i = 0; i < c.clicks; ++i) done->click();
    settle();

    EXPECT_FALSE(model->showOnboarding());
    EXPECT_FALSE(model->isOnboardingReopen());
    EXPECT_EQ(UserDefaults::standard().boolValue(AppModel::onboardingCompletedKey), true);
    EXPECT_EQ(model->showModePicker(), c.modeChoice);
    EXPECT_EQ(content().currentScreen(), c.modeChoice ? ContentScreen::modePicker : ContentScreen::mainContent);
    EXPECT_EQ(QFile::exists(autostart->entryPath()) && c.folder == Folder::writable, c.entryAfter);
    // An entry that was there stays byte for byte, even when the box was left unticked.
    if (c.before == Entry::present) {
        QFile f(autostart->entryPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), entryBefore);
    }
    // Only the start is compared, so the reason after the colon is left open.
    if (c.error)
        EXPECT_TRUE(model->errorMessageText().startsWith(QString::fromUtf8(c.error)))
            << model->errorMessageText().toStdString();
    else
        EXPECT_TRUE(model->errorMessageText().isEmpty()) << model->errorMessageText().toStdString();
}

// The reopened rows tick the box and still expect no entry: the choice takes effect on a first run
// only. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, OnboardingCompletionTest,
    ::testing::Values(
        CompletionCase{"FirstRunTicked", Run::first, true, Entry::absent, Folder::writable, 1, true, true, nullptr},
        CompletionCase{"FirstRunCleared", Run::first, false, Entry::absent, Folder::writable, 1, false, true, nullptr},
        CompletionCase{"FirstRunClearedKeepsAnEntry", Run::first, false, Entry::present, Folder::writable, 1, true,
                       true, nullptr},
        CompletionCase{"Reopened", Run::reopened, true, Entry::absent, Folder::writable, 1, false, false, nullptr},
        CompletionCase{"UnwritableFolder", Run::first, true, Entry::absent, Folder::unwritable, 1, false, true,
                       "Could not update launch at login: "},
        CompletionCase{"DoubleClickOnAReopenedWalkthrough", Run::reopened, true, Entry::absent, Folder::writable, 2,
                       false, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavra
