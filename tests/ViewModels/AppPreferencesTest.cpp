/*
 * Tests the preferences object against stored defaults, a fake login item manager and a sound
 * player that logs its calls. A test may store values first, then builds and loads the object,
 * changes it through setters and checks the value read back, the value stored and the signals
 * sent. The fixture shares the message banner and both fakes with the object, so a failure or a
 * sound load inside it can be seen from the test. Stored values must be in place before load(),
 * which is what reads them.
 */
#include "fakes/InMemoryLoginItemManager.h"
#include "fakes/ManualTimerSource.h"

#include "Platform/SoundPlayer.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/AppPreferences.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kavra;

namespace {

// Counts a signal's emissions (this suite has no Qt Test).
class PreferencesSignalCount {
public:
    // The sender and signal types are template parameters, so one counter serves different objects
    // and signals. The lambda keeps this and has no receiver object, so it runs directly during
    // the emission and count() is up to date as soon as a setter returns. The counter must stay at
    // its address while connected.
    template <typename Object, typename Signal>
    PreferencesSignalCount(Object* sender, Signal signal) {
        connection_ = QObject::connect(sender, signal, [this] { ++count_; });
    }
    // Senders here outlive their counters, for example one counter per loop pass on the same
    // preferences, so the connection must end before count_ is gone.
    ~PreferencesSignalCount() { QObject::disconnect(connection_); }
    int count() const { return count_; }
    void clear() { count_ = 0; }

private:
    QMetaObject::Connection connection_;
    int count_ = 0;
};

// Sounds by name; every load and play is logged.
class PreferencesSoundPlayer final : public SoundPlayer {
public:
    // A name outside this list gives a null sound, which is how a test provokes the fallback.
    QStringList known{QStringLiteral("Glass"), QStringLiteral("Tink")};
    QStringList log;
    std::unique_ptr<Sound> sound(const QString& name) override {
        // Logged before the name is checked, so a failed load also leaves an entry.
        log << QStringLiteral("load ") + name;
        if (!known.contains(name)) return nullptr;
        return std::make_unique<Logged>(name, log);
    }

private:
    class Logged final : public Sound {
    public:
        Logged(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
        // Volume changes and stops are left out of the log, so tests can compare it exactly
        // against loads and plays.
        void setVolume(double) override {}
        void stop() override {}
        void play() override { log_ << QStringLiteral("play ") + name_; }

    private:
        QString name_;
        // This refers to the player's own log, so a sound must not be played after its player is
        // gone. When a test clears the log, sounds handed out earlier go on writing to the same,
        // now empty, list.
        QStringList& log_;
    };
};

class AppPreferencesTest : public ::testing::Test {
protected:
    UserDefaults& defaults() { return UserDefaults::standard(); }
    // Does not clear the defaults, so whatever a test stored beforehand is what load() sees. The
    // returned reference is valid until preferences is replaced or reset.
    AppPreferences& make() {
        preferences = std::make_unique<AppPreferences>(messages, loginItems, sounds);
        preferences->load();
        return *preferences;
    }

    // Declaration order matters: messages is built from clock, and preferences comes last so that
    // it is destroyed before the banner and the fakes it was given.
    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    AppMessages messages{clock};
    std::shared_ptr<InMemoryLoginItemManager> loginItems = std::make_shared<InMemoryLoginItemManager>();
    std::shared_ptr<PreferencesSoundPlayer> sounds = std::make_shared<PreferencesSoundPlayer>();
    std::unique_ptr<AppPreferences> preferences;
};

TEST_F(AppPreferencesTest, LoadReadsStoredValuesWithoutWritingOrAnnouncing) {
    defaults().setString(AppPreferenceKeys::themeMode, QStringLiteral("dark"));
    defaults().setString(AppPreferenceKeys::searchExperienceMode, QStringLiteral("bogus"));  // falls back
    defaults().setBool(AppPreferenceKeys::sensitiveRevealRequiresAuth, true);
    defaults().setBool(AppPreferenceKeys::showMenuBarIcon, false);
    defaults().setBool(AppPreferenceKeys::hideDockIcon, true);  // never hidden without the tray icon
    defaults().setInteger(AppPreferenceKeys::idleTimeoutMinutes, 12);
    loginItems->setStatus(LoginItemStatus::requiresApproval);

    preferences = std::make_unique<AppPreferences>(messages, loginItems, sounds);
    // The counter is attached between construction and load(), so an emission during loading would
    // be counted. make() loads before it returns, which is why it is not used here.
    PreferencesSignalCount themeChanged(preferences.get(), &AppPreferences::themeModeChanged);
    preferences->load();

    EXPECT_EQ(preferences->themeMode(), ThemeMode::dark);
    EXPECT_EQ(preferences->searchExperienceMode(), SearchExperienceMode::rich);
    EXPECT_TRUE(preferences->sensitiveRevealRequiresAuth());
    // Unlocking is not read from a stored key here: with authentication required, a freshly loaded
    // object starts locked.
    EXPECT_FALSE(preferences->sensitiveRevealUnlocked());
    EXPECT_FALSE(preferences->hideDockIcon());
    EXPECT_EQ(preferences->idleTimeoutMinutes(), 12);
    EXPECT_EQ(preferences->loginItemStatus(), LoginItemStatus::requiresApproval);
    EXPECT_EQ(themeChanged.count(), 0);
    EXPECT_EQ(defaults().boolValue(AppPreferenceKeys::hideDockIcon), true);  // stored value left alone
    EXPECT_TRUE(sounds->log.isEmpty());                                      // the sound loads only when asked
}

TEST_F(AppPreferencesTest, SettersStoreUnderTheirKeysAndAnnounce) {
    AppPreferences& p = make();
    struct Case {
        const char* name;
        std::function<void()> set;
        void (AppPreferences::*changed)();
        // Run after the setter. Most cases compare the stored value itself; marker handling and
        // retention only check that something was stored under the key.
        std::function<bool()> stored;
    };
    const std::vector<Case> cases{
        {"theme", [&] { p.setThemeMode(ThemeMode::light); }, &AppPreferences::themeModeChanged,
         [&] { return defaults().stringValue(AppPreferenceKeys::themeMode) == QStringLiteral("light"); }},
        {"search mode", [&] { p.setSearchExperienceMode(SearchExperienceMode::plain); },
         &AppPreferences::searchExperienceModeChanged,
         [&] { return defaults().stringValue(AppPreferenceKeys::searchExperienceMode) == QStringLiteral("plain"); }},
        {"copy sound", [&] { p.setCopySoundEnabled(false); }, &AppPreferences::copySoundEnabledChanged,
         [&] { return defaults().boolValue(AppPreferenceKeys::copySoundEnabled) == false; }},
        {"marker handling", [&] { p.setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling::ignore); },
         &AppPreferences::sensitiveMarkerHandlingChanged,
         [&] { return defaults().stringValue(AppPreferenceKeys::sensitiveMarkerHandling).has_value(); }},
        {"idle minutes", [&] { p.setIdleTimeoutMinutes(30); }, &AppPreferences::idleTimeoutMinutesChanged,
         [&] { return defaults().integerValue(AppPreferenceKeys::idleTimeoutMinutes) == 30; }},
        {"auto hide", [&] { p.setSidebarAutoHide(false); }, &AppPreferences::sidebarAutoHideChanged,
         [&] { return defaults().boolValue(AppPreferenceKeys::sidebarAutoHide) == false; }},
        {"retention", [&] { EXPECT_TRUE(p.setHistoryRetentionPolicy(HistoryRetentionPolicy::days7)); },
         &AppPreferences::historyRetentionPolicyChanged,
         [&] { return defaults().stringValue(AppPreferenceKeys::historyRetentionPolicy).has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new counter for each pass starts at zero and listens to that case's signal alone, so
        // the expected count is exactly one.
        PreferencesSignalCount changed(&p, c.changed);
        c.set();
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(c.stored());
    }

    // An unchanged search mode or retention is neither stored again nor announced.
    PreferencesSignalCount searchChanged(&p, &AppPreferences::searchExperienceModeChanged);
    p.setSearchExperienceMode(SearchExperienceMode::plain);
    // The loop already set plain and days7, so both calls repeat the current value. The setter
    // returns true for a change, as in the table, and false when nothing changed.
    EXPECT_FALSE(p.setHistoryRetentionPolicy(HistoryRetentionPolicy::days7));
    EXPECT_EQ(searchChanged.count(), 0);
}

TEST_F(AppPreferencesTest, TrayTaskbarAndRevealRulesHoldTogether) {
    AppPreferences& p = make();
    p.setHideDockIcon(true);
    p.setShowMenuBarIcon(false);  // hiding the tray icon shows the taskbar entry again
    EXPECT_FALSE(p.hideDockIcon());
    p.setHideDockIcon(true);  // refused while the tray icon is hidden
    EXPECT_FALSE(p.hideDockIcon());
    // Setters keep the stored value in step with the rule, while load() leaves a conflicting
    // stored true untouched.
    EXPECT_EQ(defaults().boolValue(AppPreferenceKeys::hideDockIcon), false);

    // With no requirement set, reveal counts as unlocked. Only the change from not required to
    // required locks it; repeating the requirement or dropping it leaves it unlocked.
    EXPECT_TRUE(p.sensitiveRevealUnlocked());
    p.setSensitiveRevealRequiresAuth(true);
    EXPECT_FALSE(p.sensitiveRevealUnlocked());
    p.setSensitiveRevealUnlocked(true);
    p.setSensitiveRevealRequiresAuth(true);  // already required: the lifted lock stays lifted
    EXPECT_TRUE(p.sensitiveRevealUnlocked());
    p.setSensitiveRevealRequiresAuth(false);
    EXPECT_TRUE(p.sensitiveRevealUnlocked());
}

TEST_F(AppPreferencesTest, LoginItemFailureFallsBackAndShowsInTheBanner) {
    AppPreferences& p = make();
    p.setLaunchAtLogin(true);
    EXPECT_EQ(p.loginItemStatus(), LoginItemStatus::enabled);
    EXPECT_EQ(messages.errorMessage(), std::nullopt);

    // From here the fake refuses changes with this text.
    loginItems->failure = "not allowed";
    PreferencesSignalCount statusChanged(&p, &AppPreferences::loginItemStatusChanged);
    p.setLaunchAtLogin(false);
    // After the failed attempt to turn it off, the status shows what the login item really is, not
    // what was asked for.
    EXPECT_EQ(p.loginItemStatus(), LoginItemStatus::enabled);
    // The status is announced although it is enabled before and after, so a view whose switch has
    // already moved can return to the real state.
    EXPECT_EQ(statusChanged.count(), 1);
    ASSERT_TRUE(messages.errorMessage().has_value());
    EXPECT_TRUE(messages.errorMessage()->contains(QStringLiteral("not allowed")));

    p.openLoginItemsSettings();
    EXPECT_EQ(loginItems->settingsOpened, 1);
}

TEST_F(AppPreferencesTest, CopySoundFallsBackToGlassAndPlaysOnlyWhenEnabled) {
    defaults().setString(AppPreferenceKeys::copySoundName, QStringLiteral("Basso"));
    AppPreferences& p = make();
    p.updateCopySound();
    // Basso is not among the known sounds, so its load gives null and Glass is loaded next.
    // Updating plays nothing.
    EXPECT_EQ(sounds->log, QStringList({"load Basso", "load Glass"}));
    EXPECT_TRUE(p.hasCopySound());

    sounds->log.clear();
    p.setCopySoundName(QStringLiteral("Tink"));
    p.previewCopySound();
    // One load covers both calls: choosing the name and previewing it must not load the sound
    // twice.
    EXPECT_EQ(sounds->log, QStringList({"load Tink", "play Tink"}));

    sounds->log.clear();
    p.setCopySoundEnabled(false);
    p.playCopySound();
    // With the setting off, the log stays empty: no play, and no load either.
    EXPECT_TRUE(sounds->log.isEmpty());
}

}  // namespace
