// The model's side of its preferences: loading them (which writes nothing
// and runs no observer), its reactions to their changes, the names it
// forwards to the preferences object, and the end of the walkthrough.
#include "ViewModels/AppModel.h"

#include "Platform/UserDefaults.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/CaptureControl.h"

#include <algorithm>
#include <exception>

namespace kavra {

void AppModel::loadPreferences() {
    preferences_->load();
    captureControl_->load();
}

// Meant to be called once: a second call would add a second connection and set both modes twice
// per change. The connection ends with the model, which is its context object.
void AppModel::observePreferences() {
    connect(preferences_.get(), &AppPreferences::searchExperienceModeChanged, this, [this] {
        mainResults_->setSearchMode(preferences_->searchExperienceMode());
        sidebarResults_->setSearchMode(preferences_->searchExperienceMode());
    });
}

// --- Forwarded to the preferences ---

ThemeMode AppModel::themeMode() const { return preferences_->themeMode(); }
// The forwarders below keep no value in the model, so the preferences object stays the one place a
// setting is held.
void AppModel::setThemeMode(ThemeMode value) { preferences_->setThemeMode(value); }
SearchExperienceMode AppModel::searchExperienceMode() const { return preferences_->searchExperienceMode(); }
// The result lists are not told here; they follow the searchExperienceModeChanged signal connected
// in observePreferences.
void AppModel::setSearchExperienceMode(SearchExperienceMode value) { preferences_->setSearchExperienceMode(value); }
bool AppModel::copySoundEnabled() const { return preferences_->copySoundEnabled(); }
void AppModel::setCopySoundEnabled(bool value) { preferences_->setCopySoundEnabled(value); }
// A reference, not a copy: a caller that needs the name beyond a change of the setting should copy
// it.
const QString& AppModel::copySoundName() const { return preferences_->copySoundName(); }
void AppModel::setCopySoundName(const QString& value) { preferences_->setCopySoundName(value); }
SensitiveContentHandling AppModel::sensitiveHandling() const { return preferences_->sensitiveHandling(); }
void AppModel::setSensitiveHandling(SensitiveContentHandling value) { preferences_->setSensitiveHandling(value); }
SensitiveClipboardMarkerHandling AppModel::sensitiveMarkerHandling() const {
    return preferences_->sensitiveMarkerHandling();
}
void AppModel::setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling value) {
    preferences_->setSensitiveMarkerHandling(value);
}
// Decides both ways of the reveal: whether opening it needs the authenticator, and whether
// relocking closes it at all.
bool AppModel::sensitiveRevealRequiresAuth() const { return preferences_->sensitiveRevealRequiresAuth(); }
void AppModel::setSensitiveRevealRequiresAuth(bool value) { preferences_->setSensitiveRevealRequiresAuth(value); }
bool AppModel::sensitiveRevealUnlocked() const { return preferences_->sensitiveRevealUnlocked(); }
// Sets the state without asking for authentication; unlockSensitiveContentAccess is the path that
// checks first.
void AppModel::setSensitiveRevealUnlocked(bool value) { preferences_->setSensitiveRevealUnlocked(value); }
HistoryRetentionPolicy AppModel::historyRetentionPolicy() const { return preferences_->historyRetentionPolicy(); }
AppLanguage AppModel::appLanguage() const { return preferences_->appLanguage(); }
void AppModel::setAppLanguage(AppLanguage value) { preferences_->setAppLanguage(value); }
bool AppModel::autoCheckUpdatesEnabled() const { return preferences_->autoCheckUpdatesEnabled(); }
void AppModel::setAutoCheckUpdatesEnabled(bool value) { preferences_->setAutoCheckUpdatesEnabled(value); }
LoginItemStatus AppModel::loginItemStatus() const { return preferences_->loginItemStatus(); }
bool AppModel::showMenuBarIcon() const { return preferences_->showMenuBarIcon(); }
void AppModel::setShowMenuBarIcon(bool value) { preferences_->setShowMenuBarIcon(value); }
bool AppModel::hideDockIcon() const { return preferences_->hideDockIcon(); }
void AppModel::setHideDockIcon(bool value) { preferences_->setHideDockIcon(value); }
bool AppModel::canCheckForUpdates() const { return preferences_->canCheckForUpdates(); }
void AppModel::setCanCheckForUpdates(bool value) { preferences_->setCanCheckForUpdates(value); }
// Read afresh at each idle check, so switching it takes effect at the next one without restarting
// a timer.
bool AppModel::idleTimeoutEnabled() const { return preferences_->idleTimeoutEnabled(); }
void AppModel::setIdleTimeoutEnabled(bool value) { preferences_->setIdleTimeoutEnabled(value); }
qint64 AppModel::idleTimeoutMinutes() const { return preferences_->idleTimeoutMinutes(); }
// Passed on as given, with no range check here. The idle check turns it into milliseconds, so 0
// gives a limit of 0 and the next check locks an unlocked, encrypted model while the timeout is
// enabled.
void AppModel::setIdleTimeoutMinutes(qint64 value) { preferences_->setIdleTimeoutMinutes(value); }
bool AppModel::sidebarAutoHide() const { return preferences_->sidebarAutoHide(); }
void AppModel::setSidebarAutoHide(bool value) { preferences_->setSidebarAutoHide(value); }
bool AppModel::onboardingStartAtLogin() const { return preferences_->onboardingStartAtLogin(); }
// Only notes the choice made in the walkthrough; the login item itself changes when
// completeOnboarding acts on it.
void AppModel::setOnboardingStartAtLogin(bool value) { preferences_->setOnboardingStartAtLogin(value); }
std::optional<ColorScheme> AppModel::preferredColorSchemeOverride() const {
    return preferences_->preferredColorSchemeOverride();
}
Theme AppModel::activeTheme(ColorScheme environment) const { return preferences_->activeTheme(environment); }
void AppModel::refreshLoginItemStatus() { preferences_->refreshLoginItemStatus(); }
void AppModel::setLaunchAtLogin(bool enabled) { preferences_->setLaunchAtLogin(enabled); }
// Asks the class, not an instance, so the list is available without loaded preferences.
const QStringList& AppModel::availableCopySounds() { return AppPreferences::availableCopySounds(); }
void AppModel::playCopySound() { preferences_->playCopySound(); }
bool AppModel::hasCopySound() const { return preferences_->hasCopySound(); }

// --- Walkthrough ---

void AppModel::completeOnboarding() {
    // Applies only to a first walkthrough, and only switches the login item on. With the choice
    // off, an existing login item is left as it is, and a reopened walkthrough does not touch it.
    if (!isOnboardingReopen_ && preferences_->onboardingStartAtLogin()) setLaunchAtLogin(true);
    UserDefaults::standard().setBool(onboardingCompletedKey, true);
    setShowOnboarding(false);
    // A first walkthrough leads on to the mode picker. A reopened one skips it and clears its
    // mark, which has to wait until here because the login item test above reads it too.
    if (!isOnboardingReopen_)
        setShowModePicker(true);
    else
        isOnboardingReopen_ = false;
}

void AppModel::reopenOnboarding() {
    // Set before the walkthrough shows, so finishing it is treated as a repeat and not as a first
    // start.
    isOnboardingReopen_ = true;
    setShowOnboarding(true);
}

}  // namespace kavra
