/*
 * Checks which settings the model takes from storage at launch and what its setters do to memory,
 * storage and observers. The load tests write raw values into defaults() before makeModel(),
 * because the model reads its settings while it is built, and then compare the file's bytes to
 * show that loading writes nothing. The setter tests start from an open plain model and compare
 * the getter, the stored value and any signal or notification after each call. The login item
 * tests do the same against a scripted platform object.
 */
#include "ViewModels/AppModelFixture.h"

#include "ViewModels/AppMessages.h"
#include "ViewModels/AppPreferences.h"

#include "Models/LanguageManager.h"
#include "Platform/NotificationCenter.h"

#include <QVariant>

using namespace kavra;
using namespace kavra::test;

namespace {

// A file that cannot be opened gives an empty array, just like an empty file. Two failed reads
// would therefore compare equal, so a test that compares snapshots needs to know that its first
// one holds something.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Loading is strict about both type and spelling. The string "false" is not a bool, the string
// "10" is not an integer, the integer 0 is not false, and "Plain" is not "plain". Each such value
// falls back to its default on its own, without disturbing the others.
TEST_F(AppModelTest, ValuesOfTheWrongTypeOrCaseLoadAsDefaultsAndNothingIsWritten) {
    SecurityModeManager::set(SecurityMode::plain);
    defaults().setString(AppModel::copySoundEnabledKey, QStringLiteral("false"));
    defaults().setString(AppModel::searchExperienceModeKey, QStringLiteral("Plain"));
    defaults().setString(AppModel::themeModeKey, QStringLiteral("sepia"));
    defaults().setString(AppModel::idleTimeoutMinutesKey, QStringLiteral("10"));
    defaults().setInteger(AppModel::sensitiveHandlingKey, 1);
    defaults().setString(AppModel::sensitiveMarkerHandlingKey, QStringLiteral("Ignore"));
    defaults().setString(AppModel::historyRetentionPolicyKey, QStringLiteral("days5"));
    defaults().setString(kAppLanguagePreferenceKey, QStringLiteral("klingon"));
    defaults().setInteger(AppModel::showMenuBarIconKey, 0);
    defaults().setData(AppModel::appCapturePoliciesKey, QByteArray("not json"));
    // Flushes the seeded values to disk first, so that the snapshot below holds them all and a
    // later difference can only come from the model.
    defaults().sync();
    const QString file = defaults().filePath();
    const QByteArray before = fileBytes(file);
    ASSERT_FALSE(before.isEmpty());

    AppModel& model = makeModel();

    // The default is true, so a lenient reading of the string "false" would show up here as false.
    EXPECT_TRUE(model.copySoundEnabled());
    EXPECT_EQ(model.searchExperienceMode(), SearchExperienceMode::rich);
    EXPECT_EQ(model.mainResults().searchMode(), SearchExperienceMode::rich);
    EXPECT_EQ(model.themeMode(), ThemeMode::system);
    // The default of 5 differs from the stored "10", which tells a rejected string from a
    // converted one.
    EXPECT_EQ(model.idleTimeoutMinutes(), 5);
    EXPECT_EQ(model.sensitiveHandling(), SensitiveContentHandling::record);
    EXPECT_EQ(model.sensitiveMarkerHandling(), SensitiveClipboardMarkerHandling::keep);
    EXPECT_EQ(model.historyRetentionPolicy(), HistoryRetentionPolicy::unlimited);
    EXPECT_EQ(model.appLanguage(), AppLanguage::system);
    EXPECT_TRUE(model.showMenuBarIcon());
    EXPECT_TRUE(model.appCapturePolicies().isEmpty());
    // This key was never stored, so the value is the default for an absent key rather than for a
    // bad one.
    EXPECT_EQ(model.copySoundName(), QStringLiteral("Pop"));
    // Bad preferences must not keep the history from opening at launch.
    EXPECT_NE(model.store(), nullptr);
    // Flushes again before the second read. If the model had written a default or a corrected
    // value back, it would now be in the file and the bytes would differ.
    defaults().sync();
    EXPECT_EQ(fileBytes(file), before);
}

// The values here differ from the defaults wherever the previous test shows one, so a key that was
// ignored would be noticed. Loading must fill the fields without the side effects of the setters:
// no language notification and no write to storage.
TEST_F(AppModelTest, StoredValuesLoadWithoutRunningObservers) {
    SecurityModeManager::set(SecurityMode::plain);
    defaults().setBool(AppModel::copySoundEnabledKey, false);
    defaults().setString(AppModel::copySoundNameKey, QStringLiteral("Unknown"));
    defaults().setString(AppModel::searchExperienceModeKey, QStringLiteral("plain"));
    defaults().setString(AppModel::themeModeKey, QStringLiteral("dark"));
    defaults().setString(AppModel::sensitiveHandlingKey, QStringLiteral("mask"));
    defaults().setString(AppModel::sensitiveMarkerHandlingKey, QStringLiteral("ignore"));
    defaults().setBool(AppModel::sensitiveRevealRequiresAuthKey, true);
    defaults().setString(AppModel::historyRetentionPolicyKey, QStringLiteral("days7"));
    defaults().setBool(AppModel::capturePausedKey, true);
    defaults().setInteger(AppModel::idleTimeoutMinutesKey, -3);  // no bounds
    defaults().setBool(AppModel::showMenuBarIconKey, false);
    defaults().setBool(AppModel::hideDockIconKey, true);
    defaults().setData(AppModel::appCapturePoliciesKey,
                       appCapturePolicyRulesToJson({AppCapturePolicyRule{.bundleId = QStringLiteral("org.keepass"),
                                                                         .appName = std::nullopt,
                                                                         .action = AppCapturePolicyAction::ignore}}));
    // The retention schedule of the launch keeps a stored time that is still ahead.
    defaults().setDouble(AppModel::historyRetentionNextCleanupAtKey,
                         static_cast<double>(clock->currentTimeMillis()) / 1000.0 + 1800);
    defaults().sync();
    // The next cleanup time seeded above is 1800 s ahead, inside the hour to which a launch caps
    // it, so even that key has to come through unchanged.
    const QByteArray before = fileBytes(defaults().filePath());
    // The login status is not among the stored preferences. The model has to ask the platform for
    // it at launch.
    loginItems->setStatus(LoginItemStatus::requiresApproval);
    int posts = 0;
    // Registered before the model is built, so that a notification posted during construction
    // would be counted too.
    const auto token = NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [&] { ++posts; });

    AppModel& model = makeModel();

    EXPECT_FALSE(model.copySoundEnabled());
    EXPECT_EQ(model.copySoundName(), QStringLiteral("Unknown"));  // kept as stored
    EXPECT_EQ(model.searchExperienceMode(), SearchExperienceMode::plain);
    EXPECT_EQ(model.mainResults().searchMode(), SearchExperienceMode::plain);
    EXPECT_EQ(model.sidebarResults().searchMode(), SearchExperienceMode::plain);
    EXPECT_EQ(model.themeMode(), ThemeMode::dark);
    EXPECT_EQ(model.sensitiveHandling(), SensitiveContentHandling::mask);
    EXPECT_EQ(model.sensitiveMarkerHandling(), SensitiveClipboardMarkerHandling::ignore);
    // The stored preference requires authentication, and nobody has authenticated since launch, so
    // revealing starts locked.
    EXPECT_FALSE(model.sensitiveRevealUnlocked());
    EXPECT_EQ(model.historyRetentionPolicy(), HistoryRetentionPolicy::days7);
    EXPECT_TRUE(model.isCapturePaused());
    EXPECT_EQ(model.idleTimeoutMinutes(), -3);
    // The stored pair is contradictory: the tray icon is off and the taskbar entry is hidden. The
    // model settles this in memory only, in favour of showing the taskbar entry.
    EXPECT_FALSE(model.hideDockIcon());  // never both hidden
    EXPECT_EQ(model.loginItemStatus(), LoginItemStatus::requiresApproval);
    EXPECT_EQ(model.appCapturePolicyIndex().value(QStringLiteral("org.keepass")), AppCapturePolicyAction::ignore);
    EXPECT_EQ(posts, 0);
    // The shared center outlives this test, and the callback refers to the local counter, so the
    // observer has to go before the test returns.
    NotificationCenter::shared().removeObserver(token);
    defaults().sync();
    EXPECT_EQ(fileBytes(defaults().filePath()), before);  // the stored "hideDockIcon" stays true
}

// Five stored rules become three. "  Org.KeePass " is trimmed and lower-cased to "org.keepass" and
// so meets the last rule, whose name and action win because it comes later. The blank identifier
// is dropped, and "Alpha.app" becomes "alpha.app" and moves ahead of "beta.app".
TEST(AppModelCaptureRules, LoadingNormalizesMergesAndSortsTheStoredRules) {
    const auto rule = [](const char* bundleId, const char* name, AppCapturePolicyAction action) {
        return AppCapturePolicyRule{
            .bundleId = QString::fromUtf8(bundleId), .appName = QString::fromUtf8(name), .action = action};
    };
    const QByteArray stored = appCapturePolicyRulesToJson({
        rule("  Org.KeePass ", "KeePass", AppCapturePolicyAction::ignore),
        rule("beta.app", "Beta", AppCapturePolicyAction::ignore),
        rule("   ", "Blank", AppCapturePolicyAction::ignore),
        rule("Alpha.app", "Alpha", AppCapturePolicyAction::sensitive),
        rule("org.keepass", "KeePassXC", AppCapturePolicyAction::sensitive),
    });
    const QList<AppCapturePolicyRule> loaded = AppModel::loadAppCapturePolicies(stored);
    EXPECT_EQ(loaded,
              QList<AppCapturePolicyRule>({rule("alpha.app", "Alpha", AppCapturePolicyAction::sensitive),
                                           rule("beta.app", "Beta", AppCapturePolicyAction::ignore),
                                           rule("org.keepass", "KeePassXC", AppCapturePolicyAction::sensitive)}));
    // Absent data and data of the wrong shape, here a number where the identifier should be a
    // string, both give an empty list instead of a failure.
    EXPECT_TRUE(AppModel::loadAppCapturePolicies(std::nullopt).isEmpty());
    EXPECT_TRUE(AppModel::loadAppCapturePolicies(QByteArray("[{\"bundleId\": 1}]")).isEmpty());
}

// At least one way back to the window has to stay visible. The two setters keep this rule
// differently: hiding the tray icon succeeds and brings the taskbar entry back, while hiding the
// taskbar entry is refused as long as the tray icon is hidden. Storage has to agree with memory
// after each step.
TEST_F(AppModelTest, TaskbarEntryAndTrayIconAreNeverBothHidden) {
    AppModel& model = makeOpenPlainModel();
    model.setHideDockIcon(true);
    EXPECT_EQ(defaults().boolValue(AppModel::hideDockIconKey), true);

    model.setShowMenuBarIcon(false);  // hiding the tray shows the taskbar entry
    EXPECT_FALSE(model.hideDockIcon());
    EXPECT_EQ(defaults().boolValue(AppModel::showMenuBarIconKey), false);
    EXPECT_EQ(defaults().boolValue(AppModel::hideDockIconKey), false);

    model.setHideDockIcon(true);  // refused while the tray is hidden
    EXPECT_FALSE(model.hideDockIcon());
    EXPECT_EQ(defaults().boolValue(AppModel::hideDockIconKey), false);

    // The tray icon has to be shown first. In the opposite order the request to hide the taskbar
    // entry would be refused, as above.
    model.setShowMenuBarIcon(true);
    model.setHideDockIcon(true);
    EXPECT_TRUE(model.hideDockIcon());
}

TEST_F(AppModelTest, SearchModeSwitchesBothListsOnlyOnAChange) {
    AppModel& model = makeOpenPlainModel();
    QStringList switches;
    QObject::connect(&model.mainResults(), &ResultsController::searchModeChanged, [&] { switches << "main"; });
    QObject::connect(&model.sidebarResults(), &ResultsController::searchModeChanged, [&] { switches << "sidebar"; });

    // Nothing is stored yet, so the mode is already the default, rich. Asking for it again must
    // neither signal the lists nor store the default as if it were a choice.
    model.requestSearchModeChangeFromUI(SearchExperienceMode::rich);
    EXPECT_TRUE(switches.isEmpty());
    EXPECT_FALSE(defaults().contains(AppModel::searchExperienceModeKey));

    model.requestSearchModeChangeFromUI(SearchExperienceMode::plain);
    // The test runs no event loop between the request and this check, so both lists have to
    // switch, main first, before the request returns.
    EXPECT_EQ(switches, QStringList({"main", "sidebar"}));
    EXPECT_EQ(model.sidebarResults().searchMode(), SearchExperienceMode::plain);
    EXPECT_EQ(defaults().stringValue(AppModel::searchExperienceModeKey), QStringLiteral("plain"));
}

TEST_F(AppModelTest, SensitiveRevealFollowsItsPreference) {
    AppModel& model = makeOpenPlainModel();
    // Without the preference there is nothing to authenticate for, so revealing starts unlocked.
    ASSERT_TRUE(model.sensitiveRevealUnlocked());
    model.setSensitiveRevealRequiresAuth(true);
    EXPECT_FALSE(model.sensitiveRevealUnlocked());
    model.setSensitiveRevealUnlocked(true);      // unlocked by authentication
    model.setSensitiveRevealRequiresAuth(true);  // true after true changes nothing more
    // If the setter acted on every true rather than on the change to true, the second call would
    // have locked the reveal again right after the user authenticated.
    EXPECT_TRUE(model.sensitiveRevealUnlocked());
    model.setSensitiveRevealUnlocked(false);
    // Dropping the requirement unlocks at once, even from the locked state set just above.
    // Otherwise the reveal would stay locked with no authentication left to open it.
    model.setSensitiveRevealRequiresAuth(false);
    EXPECT_TRUE(model.sensitiveRevealUnlocked());
    EXPECT_EQ(defaults().boolValue(AppModel::sensitiveRevealRequiresAuthKey), false);
}

TEST_F(AppModelTest, LanguageAndUpdateObserversPostTheirNotifications) {
    AppModel& model = makeOpenPlainModel();
    int languagePosts = 0;
    QList<QVariant> updateObjects;
    auto& center = NotificationCenter::shared();
    const auto languageToken = center.addObserver(kLanguageDidChangeNotification, [&] { ++languagePosts; });
    const auto updateToken = center.addObserver(AppModel::autoCheckUpdatesChangedNotification,
                                                [&](const QVariant& object) { updateObjects << object; });

    // Unlike the search mode, the language setter has no check for an equal value, so one call
    // gives one notification even when nothing changed.
    model.setAppLanguage(model.appLanguage());  // its own value still reloads
    EXPECT_EQ(languagePosts, 1);
    model.setAutoCheckUpdatesEnabled(false);
    // Has to stop the test on failure, because the lines below read element 0.
    ASSERT_EQ(updateObjects.size(), 1);
    // The type is checked separately because toBool() also turns an integer 0 or the string
    // "false" into false.
    EXPECT_EQ(updateObjects[0].typeId(), QMetaType::Bool);
    EXPECT_EQ(updateObjects[0].toBool(), false);
    EXPECT_EQ(defaults().boolValue(AppModel::autoCheckUpdatesEnabledKey), false);

    center.removeObserver(languageToken);
    center.removeObserver(updateToken);
}

// With the system choice the theme follows the color scheme passed in and carries no preferred
// scheme of its own. With a fixed choice the argument is ignored and the theme names its scheme.
TEST_F(AppModelTest, ThemeFollowsTheEnvironmentOnlyForTheSystemChoice) {
    AppModel& model = makeOpenPlainModel();
    EXPECT_EQ(model.preferredColorSchemeOverride(), std::nullopt);
    EXPECT_EQ(model.activeTheme(ColorScheme::dark), Theme::dark().withPreferredColorScheme(std::nullopt));
    EXPECT_EQ(model.activeTheme(ColorScheme::light), Theme::light().withPreferredColorScheme(std::nullopt));

    model.setThemeMode(ThemeMode::dark);
    EXPECT_EQ(model.preferredColorSchemeOverride(), ColorScheme::dark);
    // The opposite scheme is passed on purpose: only a model that ignores the argument returns the
    // dark theme for a light environment.
    EXPECT_EQ(model.activeTheme(ColorScheme::light), Theme::dark());
    EXPECT_EQ(model.activeTheme(ColorScheme::light).preferredColorScheme, ColorScheme::dark);
    model.setThemeMode(ThemeMode::light);
    EXPECT_EQ(model.activeTheme(ColorScheme::dark), Theme::light());
    EXPECT_EQ(defaults().stringValue(AppModel::themeModeKey), QStringLiteral("light"));
}

TEST_F(AppModelTest, CompletingTheFirstWalkthroughTurnsLaunchAtLoginOnAndAsksForTheMode) {
    AppModel& model = makeModel();  // first launch: the walkthrough
    ASSERT_TRUE(model.showOnboarding());

    model.completeOnboarding();
    // The platform object records the argument of each request, so this shows exactly one request,
    // and that it was to turn the login item on.
    EXPECT_EQ(loginItems->calls, std::vector<bool>{true});
    EXPECT_EQ(model.loginItemStatus(), LoginItemStatus::enabled);
    EXPECT_EQ(defaults().boolValue(AppModel::onboardingCompletedKey), true);
    EXPECT_FALSE(model.showOnboarding());
    // No security mode was set before this launch, so the walkthrough has to lead on to choosing
    // one.
    EXPECT_TRUE(model.showModePicker());

    // Closed by hand, so that the check after the second completion can tell whether the picker
    // was opened again.
    model.setShowModePicker(false);
    model.reopenOnboarding();
    EXPECT_TRUE(model.showOnboarding());
    model.completeOnboarding();
    EXPECT_EQ(loginItems->calls.size(), 1u);  // untouched after a reopen
    EXPECT_FALSE(model.showModePicker());
    EXPECT_FALSE(model.isOnboardingReopen());
}

// The model shows the status the platform reports after a request, not the one that was asked for.
// A registration may end in requiresApproval, which still counts as enabled.
TEST_F(AppModelTest, LaunchAtLoginShowsWhatThePlatformHolds) {
    AppModel& model = makeOpenPlainModel();
    loginItems->statusAfterRegister = LoginItemStatus::requiresApproval;
    model.setLaunchAtLogin(true);
    EXPECT_EQ(model.loginItemStatus(), LoginItemStatus::requiresApproval);
    EXPECT_TRUE(isEnabled(model.loginItemStatus()));

    loginItems->failure = "Operation not permitted";
    // Records the status at the moment the error message changes. Checking it only at the end
    // would not show whether the status was refreshed before the message or after it.
    std::optional<LoginItemStatus> statusWhenBannerShowed;
    QObject::connect(&model.messages(), &AppMessages::errorMessageChanged,
                     [&] { statusWhenBannerShowed = model.loginItemStatus(); });
    // The model last saw requiresApproval. Since the request below fails, only a fresh query of
    // the platform can give disabled, so a stale status would be caught.
    loginItems->setStatus(LoginItemStatus::disabled);  // changed outside the application
    model.setLaunchAtLogin(true);
    EXPECT_EQ(statusWhenBannerShowed, LoginItemStatus::disabled);
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Could not update launch at login: Operation not permitted"));
    // The failed request counts as well: one that succeeded and one that did not.
    EXPECT_EQ(loginItems->calls.size(), 2u);

    model.preferences().openLoginItemsSettings();
    EXPECT_EQ(loginItems->settingsOpened, 1);
}
