// The preferences: loading (which writes nothing and runs no observer), the
// setters with the steps that belong to the value itself, appearance, the
// login item, the copy sound and update-check notifications.
#include "ViewModels/AppPreferences.h"

#include "Models/LanguageManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SoundPlayer.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/AppMessages.h"

#include <exception>

namespace kavra {

namespace {
// Second choice in updateCopySound when the player returns nothing for the chosen name.
const QString appPreferencesFallbackCopySound = QStringLiteral("Glass");
}  // namespace

// Both shared pointers may be null, and the methods that use them check for that. messages is kept
// by reference and must outlive this object. Stored values are not read until load() runs.
AppPreferences::AppPreferences(AppMessages& messages, std::shared_ptr<LoginItemManaging> loginItems,
                               std::shared_ptr<SoundPlayer> soundPlayer, QObject* parent)
    : QObject(parent),
      messages_(messages),
      loginItems_(std::move(loginItems)),
      soundPlayer_(std::move(soundPlayer)),
      copySoundName_(availableCopySounds().value(0, QStringLiteral("Pop"))) {}

AppPreferences::~AppPreferences() = default;

const QStringList& AppPreferences::availableCopySounds() {
    // The order matters: the first entry is the default sound in both the constructor and load().
    // The list is built once, on the first call, so the returned reference stays valid.
    static const QStringList names{QStringLiteral("Pop"),  QStringLiteral("Submarine"), QStringLiteral("Glass"),
                                   QStringLiteral("Ping"), QStringLiteral("Sosumi"),    QStringLiteral("Tink")};
    return names;
}

// Assigns the members directly instead of calling the setters, which would emit signals and write
// the values back.
void AppPreferences::load() {
    using Keys = AppPreferenceKeys;
    const UserDefaults& defaults = UserDefaults::standard();
    copySoundEnabled_ = defaults.boolValue(Keys::copySoundEnabled).value_or(true);
    copySoundName_ =
        defaults.stringValue(Keys::copySoundName).value_or(availableCopySounds().value(0, QStringLiteral("Pop")));
    // Two fallbacks apply to the enum settings: a missing key leaves the member as it was, while a
    // stored string that cannot be converted gives the value named in value_or.
    if (const auto raw = defaults.stringValue(Keys::sensitiveHandling))
        sensitiveHandling_ = sensitiveContentHandlingFromRaw(*raw).value_or(SensitiveContentHandling::record);
    if (const auto raw = defaults.stringValue(Keys::sensitiveMarkerHandling))
        sensitiveMarkerHandling_ =
            sensitiveClipboardMarkerHandlingFromRaw(*raw).value_or(SensitiveClipboardMarkerHandling::keep);
    sensitiveRevealRequiresAuth_ = defaults.boolValue(Keys::sensitiveRevealRequiresAuth).value_or(false);
    // Derived, not stored: if authentication is required the content starts locked, otherwise it
    // starts unlocked.
    sensitiveRevealUnlocked_ = !sensitiveRevealRequiresAuth_;
    if (const auto raw = defaults.stringValue(Keys::historyRetentionPolicy))
        historyRetentionPolicy_ = historyRetentionPolicyFromRaw(*raw).value_or(HistoryRetentionPolicy::unlimited);
    if (const auto raw = defaults.stringValue(Keys::themeMode))
        themeMode_ = themeModeFromRaw(*raw).value_or(ThemeMode::system);
    if (const auto raw = defaults.stringValue(Keys::searchExperienceMode))
        searchExperienceMode_ = searchExperienceModeFromRaw(*raw).value_or(SearchExperienceMode::rich);
    if (const auto raw = defaults.stringValue(kAppLanguagePreferenceKey))
        appLanguage_ = appLanguageFromRaw(*raw).value_or(AppLanguage::system);
    autoCheckUpdatesEnabled_ = defaults.boolValue(Keys::autoCheckUpdatesEnabled).value_or(true);
    showMenuBarIcon_ = defaults.boolValue(Keys::showMenuBarIcon).value_or(true);
    // The taskbar entry is never hidden while the tray icon is off; the stored
    // value stays until an assignment writes it.
    hideDockIcon_ = defaults.boolValue(Keys::hideDockIcon).value_or(false) && showMenuBarIcon_;
    // Comes from the platform service and not from the stored preferences; with no service the
    // member keeps its value.
    if (loginItems_) loginItemStatus_ = loginItems_->status();
    idleTimeoutEnabled_ = defaults.boolValue(Keys::idleTimeoutEnabled).value_or(true);
    idleTimeoutMinutes_ = defaults.integerValue(Keys::idleTimeoutMinutes).value_or(5);
    sidebarAutoHide_ = defaults.boolValue(Keys::sidebarAutoHide).value_or(true);
}

// --- Setters ---

void AppPreferences::setCopySoundEnabled(bool value) {
    // The usual order in these setters is member, signal, store. A directly connected slot
    // therefore sees the new value in this object but still the old one in UserDefaults.
    copySoundEnabled_ = value;
    emit copySoundEnabledChanged();
    UserDefaults::standard().setBool(AppPreferenceKeys::copySoundEnabled, value);
}

void AppPreferences::setCopySoundName(const QString& value) {
    copySoundName_ = value;
    emit copySoundNameChanged();
    UserDefaults::standard().setString(AppPreferenceKeys::copySoundName, value);
    // The loaded sound is cached, so without this playCopySound would go on using the previous
    // one.
    updateCopySound();
}

void AppPreferences::setThemeMode(ThemeMode value) {
    themeMode_ = value;
    emit themeModeChanged();
    UserDefaults::standard().setString(AppPreferenceKeys::themeMode, rawValue(value));
}

void AppPreferences::setSearchExperienceMode(SearchExperienceMode value) {
    // Assigning the current value again neither signals nor writes.
    if (searchExperienceMode_ == value) return;
    searchExperienceMode_ = value;
    emit searchExperienceModeChanged();
    UserDefaults::standard().setString(AppPreferenceKeys::searchExperienceMode, rawValue(value));
}

void AppPreferences::setSensitiveHandling(SensitiveContentHandling value) {
    sensitiveHandling_ = value;
    emit sensitiveHandlingChanged();
    UserDefaults::standard().setString(AppPreferenceKeys::sensitiveHandling, rawValue(value));
}

void AppPreferences::setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling value) {
    sensitiveMarkerHandling_ = value;
    emit sensitiveMarkerHandlingChanged();
    UserDefaults::standard().setString(AppPreferenceKeys::sensitiveMarkerHandling, rawValue(value));
}

void AppPreferences::setSensitiveRevealRequiresAuth(bool value) {
    // The old value is kept so that only a change from false to true locks the content. Setting
    // true again leaves a reveal that is already unlocked as it is, and setting false always
    // unlocks.
    const bool old = sensitiveRevealRequiresAuth_;
    sensitiveRevealRequiresAuth_ = value;
    emit sensitiveRevealRequiresAuthChanged();
    UserDefaults::standard().setBool(AppPreferenceKeys::sensitiveRevealRequiresAuth, value);
    if (!value)
        setSensitiveRevealUnlocked(true);
    else if (!old)
        setSensitiveRevealUnlocked(false);
}

// Session state that is never written to the store; load() works it out afresh from the
// authentication setting.
void AppPreferences::setSensitiveRevealUnlocked(bool value) {
    if (sensitiveRevealUnlocked_ == value) return;
    sensitiveRevealUnlocked_ = value;
    emit sensitiveRevealUnlockedChanged();
}

// Returns true only when the policy really changed, so a caller can skip follow-up work for a
// repeated value.
bool AppPreferences::setHistoryRetentionPolicy(HistoryRetentionPolicy value) {
    if (historyRetentionPolicy_ == value) return false;
    historyRetentionPolicy_ = value;
    emit historyRetentionPolicyChanged();
    UserDefaults::standard().setString(AppPreferenceKeys::historyRetentionPolicy, rawValue(value));
    return true;
}

void AppPreferences::setAppLanguage(AppLanguage value) {
    appLanguage_ = value;
    emit appLanguageChanged();
    // The value is handed to LanguageManager; unlike its neighbours, this setter makes no
    // UserDefaults write of its own.
    LanguageManager::shared().setLanguage(value);
}

void AppPreferences::setAutoCheckUpdatesEnabled(bool value) {
    autoCheckUpdatesEnabled_ = value;
    emit autoCheckUpdatesEnabledChanged();
    UserDefaults::standard().setBool(AppPreferenceKeys::autoCheckUpdatesEnabled, value);
    // Posted on every call, even when the value is unchanged, with the new bool as its payload.
    NotificationCenter::shared().post(AppPreferenceKeys::autoCheckUpdatesChangedNotification, QVariant(value));
}

void AppPreferences::setShowMenuBarIcon(bool value) {
    showMenuBarIcon_ = value;
    emit showMenuBarIconChanged();
    UserDefaults::standard().setBool(AppPreferenceKeys::showMenuBarIcon, value);
    // Keeps at least one of the two icons visible: switching the tray icon off while the taskbar
    // entry is hidden brings that entry back. The tray value is already updated here, so the
    // nested call sees the final state.
    if (!showMenuBarIcon_ && hideDockIcon_) setHideDockIcon(false);
}

void AppPreferences::setHideDockIcon(bool value) {
    hideDockIcon_ = value;
    emit hideDockIconChanged();
    // Asking to hide while the tray icon is off is undone at once. The nested call sets the member
    // to false, so this test fails there and the recursion ends after one step. Observers get two
    // signals, first with true and then with false.
    if (hideDockIcon_ && !showMenuBarIcon_) {
        setHideDockIcon(false);  // the nested assignment stores false
        // Without this return the write below would replace the stored false with true.
        return;
    }
    UserDefaults::standard().setBool(AppPreferenceKeys::hideDockIcon, value);
}

void AppPreferences::setCanCheckForUpdates(bool value) {
    // Run-time state only: it signals real changes and is not stored.
    if (canCheckForUpdates_ == value) return;
    canCheckForUpdates_ = value;
    emit canCheckForUpdatesChanged();
}

void AppPreferences::setIdleTimeoutEnabled(bool value) {
    idleTimeoutEnabled_ = value;
    emit idleTimeoutEnabledChanged();
    UserDefaults::standard().setBool(AppPreferenceKeys::idleTimeoutEnabled, value);
}

void AppPreferences::setIdleTimeoutMinutes(qint64 value) {
    idleTimeoutMinutes_ = value;
    emit idleTimeoutMinutesChanged();
    UserDefaults::standard().setInteger(AppPreferenceKeys::idleTimeoutMinutes, value);
}

void AppPreferences::setSidebarAutoHide(bool value) {
    sidebarAutoHide_ = value;
    emit sidebarAutoHideChanged();
    UserDefaults::standard().setBool(AppPreferenceKeys::sidebarAutoHide, value);
}

void AppPreferences::setOnboardingStartAtLogin(bool value) {
    // Records the onboarding choice alone; the login item itself is changed through
    // setLaunchAtLogin.
    if (onboardingStartAtLogin_ == value) return;
    onboardingStartAtLogin_ = value;
    emit onboardingStartAtLoginChanged();
}

// --- Appearance ---

std::optional<ColorScheme> AppPreferences::preferredColorSchemeOverride() const {
    switch (themeMode_) {
        // An empty result means no override, leaving the choice to the system.
        case ThemeMode::system: return std::nullopt;
        case ThemeMode::light: return ColorScheme::light;
        case ThemeMode::dark: return ColorScheme::dark;
    }
    // Reached only if the member holds a value outside the enumerators; it gives every path a
    // return value.
    return std::nullopt;
}

// A fixed light or dark mode ignores the environment argument; only system mode lets it pick the
// theme.
Theme AppPreferences::activeTheme(ColorScheme environment) const {
    switch (themeMode_) {
        case ThemeMode::light: return Theme::light();
        case ThemeMode::dark: return Theme::dark();
        case ThemeMode::system: break;
    }
    const Theme theme = environment == ColorScheme::dark ? Theme::dark() : Theme::light();
    // Clears the theme's own colour scheme preference, in line with preferredColorSchemeOverride,
    // which is also empty in system mode.
    return theme.withPreferredColorScheme(std::nullopt);
}

void AppPreferences::requestManualUpdateCheck() {
    NotificationCenter::shared().post(AppPreferenceKeys::checkForUpdatesNowNotification);
}

// --- Login item ---

void AppPreferences::setLoginItemStatus(LoginItemStatus status) {
    // Signals even for an unchanged status, so bound views read the value again after every
    // refresh.
    loginItemStatus_ = status;
    emit loginItemStatusChanged();
}

void AppPreferences::refreshLoginItemStatus() {
    if (loginItems_) setLoginItemStatus(loginItems_->status());
}

void AppPreferences::setLaunchAtLogin(bool enabled) {
    if (!loginItems_) return;
    try {
        loginItems_->setEnabled(enabled);
        // Reads the status back instead of assuming the request took effect as asked.
        refreshLoginItemStatus();
    } catch (const std::exception& error) {
        // The switch falls back to what the platform holds before the banner shows.
        refreshLoginItemStatus();
        messages_.setErrorMessage(localized("Could not update launch at login: %@", {QString::fromUtf8(error.what())}));
    }
}

void AppPreferences::openLoginItemsSettings() {
    if (loginItems_) loginItems_->openSystemSettingsLoginItems();
}

// --- Copy sound ---

void AppPreferences::updateCopySound() {
    std::unique_ptr<Sound> sound;
    if (soundPlayer_) {
        sound = soundPlayer_->sound(copySoundName_);
        if (!sound) sound = soundPlayer_->sound(appPreferencesFallbackCopySound);
    }
    copySound_ = std::move(sound);
    if (copySound_) copySound_->setVolume(1.0);
}

void AppPreferences::playCopySound() {
    if (!copySoundEnabled_) return;
    // load() sets the name without building a sound, so the first play may have to do it here. If
    // that yields nothing the call ends silently, and the next copy tries again.
    if (!copySound_) updateCopySound();
    if (!copySound_) return;
    // Stopping first means a copy made while the last sound is still playing starts it anew.
    copySound_->stop();
    copySound_->play();
}

}  // namespace kavra
