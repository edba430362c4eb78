/*
 * Checks the model's short-lived toast and its copy sound. The clock is a fake, so a toast expires
 * when a test advances the time, and pendingCount tells whether a task is still waiting. Sounds go
 * to a fake that logs each call in order and loads just the names in its known list.
 */
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/AppPreferences.h"

#include <chrono>

using namespace kavra;
using namespace kavra::test;
using std::chrono::milliseconds;

// Counted from the first text, the second comes at 3000 ms. The first one's task falls due at 5000
// and must leave it alone; at 7999 it still shows and at 8000 it goes.
TEST_F(AppModelTest, ToastClearsFiveSecondsAfterItsLastShowing) {
    AppModel& model = makeOpenPlainModel();
    const auto toast = [&] { return model.transientErrorMessage(); };

    // A newer text is never cleared by an older call's task.
    model.showTransientError(QStringLiteral("first"));
    clock->advance(milliseconds(3000));
    model.showTransientError(QStringLiteral("second"));
    clock->advance(milliseconds(4999));
    EXPECT_EQ(toast(), QStringLiteral("second"));
    clock->advance(milliseconds(1));
    EXPECT_EQ(toast(), std::nullopt);

    // The same text shown again restarts the 5 s.
    model.showTransientError(QStringLiteral("same"));
    clock->advance(milliseconds(3000));
    model.showTransientError(QStringLiteral("same"));
    // Now 5000 ms after the first showing but 2000 after the second. Comparing texts alone would
    // clear it here, as both are equal.
    clock->advance(milliseconds(2000));
    EXPECT_EQ(toast(), QStringLiteral("same"));
    clock->advance(milliseconds(3000));
    EXPECT_EQ(toast(), std::nullopt);

    // A toast the user closed is left alone, also when a new one came meanwhile.
    model.showTransientError(QStringLiteral("closed"));
    clock->advance(milliseconds(1000));
    model.setTransientErrorMessage(std::nullopt);
    clock->advance(milliseconds(5000));
    EXPECT_EQ(toast(), std::nullopt);
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(AppModelTest, ToastTaskEndsWithTheModel) {
    makeOpenPlainModel().showTransientError(QStringLiteral("bye"));
    // Destroys the fixture's model while its task is still waiting; running that task later would
    // touch a dead object.
    model.reset();
    clock->advance(milliseconds(6000));  // nothing left to run
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(AppModelTest, CopySoundFallsBackToGlassThenToSilence) {
    SecurityModeManager::set(SecurityMode::plain);
    defaults().setString(AppModel::copySoundNameKey, QStringLiteral("Basso"));
    AppModel& model = makeModel();
    // The fake does not know Basso, so the load fails and Glass is taken.
    EXPECT_EQ(sounds->log, QStringList({"load Basso", "load Glass", "volume Glass 1"}));

    sounds->log.clear();
    model.playCopySound();
    model.playCopySound();  // a sound still playing starts over
    EXPECT_EQ(sounds->log, QStringList({"stop Glass", "play Glass", "stop Glass", "play Glass"}));

    sounds->known.clear();  // no sound at all: nothing plays, nothing is reported
    sounds->log.clear();
    model.setCopySoundName(QStringLiteral("Tink"));
    model.playCopySound();
    // Both names are tried when the name is set and again at the play, because nothing was loaded
    // in between.
    EXPECT_EQ(sounds->log, QStringList({"load Tink", "load Glass", "load Tink", "load Glass"}));
    EXPECT_FALSE(model.hasCopySound());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.transientErrorMessage(), std::nullopt);
}

TEST_F(AppModelTest, DisabledCopySoundIsNeitherLoadedNorPlayed) {
    SecurityModeManager::set(SecurityMode::plain);
    defaults().setBool(AppModel::copySoundEnabledKey, false);
    sounds->known.clear();  // construction finds none, so a play would have to load
    AppModel& model = makeModel();
    sounds->known = AppModel::availableCopySounds();
    sounds->log.clear();

    model.playCopySound();
    model.preferences().previewCopySound();
    EXPECT_TRUE(sounds->log.isEmpty());

    model.setCopySoundEnabled(true);
    model.preferences().previewCopySound();
    // The load appears here for the first time, which shows that the disabled calls above did not
    // even prepare a sound.
    EXPECT_EQ(sounds->log, QStringList({"load Pop", "volume Pop 1", "stop Pop", "play Pop"}));
}

TEST_F(AppModelTest, SoundSuppressionIsOneShot) {
    AppModel& model = makeOpenPlainModel();
    EXPECT_TRUE(model.shouldPlayCopySound());
    model.suppressNextCopySound();
    // Suppression is a flag and not a count: two calls silence one copy, and the first question
    // uses the flag up.
    model.suppressNextCopySound();
    EXPECT_FALSE(model.shouldPlayCopySound());
    EXPECT_TRUE(model.shouldPlayCopySound());
}
