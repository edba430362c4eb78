// The model's preferences: loading (which writes nothing and runs no
// observer), the setters with their observers, appearance, the end of the
// walkthrough, update-check notifications and the login item.
#include "ViewModels/AppModel.h"

#include "Models/LanguageManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <algorithm>
#include <exception>

namespace kavra {

void AppModel::loadPreferences() {
    const UserDefaults& defaults = UserDefaults::standard();
    copySoundEnabled_ = defaults.boolValue(copySoundEnabledKey).value_or(true);
    copySoundName_ =
        defaults.stringValue(copySoundNameKey).value_or(availableCopySounds().value(0, QStringLiteral("Pop")));
    if (const auto raw = defaults.stringValue(sensitiveHandlingKey))
        sensitiveHandling_ = sensitiveContentHandlingFromRaw(*raw).value_or(SensitiveContentHandling::record);
    if (const auto raw = defaults.stringValue(sensitiveMarkerHandlingKey))
        sensitiveMarkerHandling_ =
            sensitiveClipboardMarkerHandlingFromRaw(*raw).value_or(SensitiveClipboardMarkerHandling::keep);
    sensitiveRevealRequiresAuth_ = defaults.boolValue(sensitiveRevealRequiresAuthKey).value_or(false);
    sensitiveRevealUnlocked_ = !sensitiveRevealRequiresAuth_;
    appCapturePolicies_ = loadAppCapturePolicies(defaults.dataValue(appCapturePoliciesKey));
    rebuildAppCapturePolicyIndex();
    if (const auto raw = defaults.stringValue(historyRetentionPolicyKey))
        historyRetentionPolicy_ = historyRetentionPolicyFromRaw(*raw).value_or(HistoryRetentionPolicy::unlimited);
    if (const auto raw = defaults.stringValue(themeModeKey))
        themeMode_ = themeModeFromRaw(*raw).value_or(ThemeMode::system);
    if (const auto raw = defaults.stringValue(searchExperienceModeKey))
        searchExperienceMode_ = searchExperienceModeFromRaw(*raw).value_or(SearchExperienceMode::rich);
    if (const auto raw = defaults.stringValue(kAppLanguagePreferenceKey))
        appLanguage_ = appLanguageFromRaw(*raw).value_or(AppLanguage::system);
    autoCheckUpdatesEnabled_ = defaults.boolValue(autoCheckUpdatesEnabledKey).value_or(true);
    showMenuBarIcon_ = defaults.boolValue(showMenuBarIconKey).value_or(true);
    // The taskbar entry is never hidden while the tray icon is off; the stored
    // value stays until an assignment writes it.
    hideDockIcon_ = defaults.boolValue(hideDockIconKey).value_or(false) && showMenuBarIcon_;
    isCapturePaused_ = defaults.boolValue(capturePausedKey).value_or(false);
    loginItemStatus_ = dependencies_.loginItemManager->status();
    idleTimeoutEnabled_ = defaults.boolValue(idleTimeoutEnabledKey).value_or(true);
    idleTimeoutMinutes_ = defaults.integerValue(idleTimeoutMinutesKey).value_or(5);
    sidebarAutoHide_ = defaults.boolValue(sidebarAutoHideKey).value_or(true);
}

QList<AppCapturePolicyRule> AppModel::loadAppCapturePolicies(const std::optional<QByteArray>& data) {
    if (!data) return {};
    QList<AppCapturePolicyRule> decoded;
    try {
        decoded = appCapturePolicyRulesFromJson(*data);
    } catch (const std::exception&) {
        return {};  // the stored data stays as it is until the next write
    }
    return normalizedAppCapturePolicies(decoded);
}

QList<AppCapturePolicyRule> AppModel::normalizedAppCapturePolicies(const QList<AppCapturePolicyRule>& rules) {
    QList<AppCapturePolicyRule> normalized;
    for (AppCapturePolicyRule rule : rules) {
        rule.bundleId = normalizeBundleId(rule.bundleId);
        if (rule.bundleId.isEmpty()) continue;
        const auto existing = std::find_if(normalized.begin(), normalized.end(), [&](const AppCapturePolicyRule& kept) {
            return kept.bundleId == rule.bundleId;
        });
        if (existing != normalized.end())
            *existing = rule;
        else
            normalized << rule;
    }
    // Stable: ties keep the order they came in, as one upsert after another would.
    sortAppCapturePolicies(normalized);
    return normalized;
}

void AppModel::rebuildAppCapturePolicyIndex() {
    appCapturePolicyIndex_.clear();
    for (const AppCapturePolicyRule& rule : appCapturePolicies_)
        appCapturePolicyIndex_.insert(rule.bundleId, rule.action);
}

// --- Setters and their observers ---

void AppModel::setCopySoundEnabled(bool value) {
    copySoundEnabled_ = value;
    emit copySoundEnabledChanged();
    UserDefaults::standard().setBool(copySoundEnabledKey, value);
}

void AppModel::setCopySoundName(const QString& value) {
    copySoundName_ = value;
    emit copySoundNameChanged();
    UserDefaults::standard().setString(copySoundNameKey, value);
    updateCopySound();
}

void AppModel::setThemeMode(ThemeMode value) {
    themeMode_ = value;
    emit themeModeChanged();
    UserDefaults::standard().setString(themeModeKey, rawValue(value));
}

void AppModel::setSearchExperienceMode(SearchExperienceMode value) {
    if (!assign(searchExperienceMode_, value, &AppModel::searchExperienceModeChanged)) return;
    UserDefaults::standard().setString(searchExperienceModeKey, rawValue(value));
    mainResults_->setSearchMode(value);
    sidebarResults_->setSearchMode(value);
}

void AppModel::setSensitiveHandling(SensitiveContentHandling value) {
    sensitiveHandling_ = value;
    emit sensitiveHandlingChanged();
    UserDefaults::standard().setString(sensitiveHandlingKey, rawValue(value));
}

void AppModel::setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling value) {
    sensitiveMarkerHandling_ = value;
    emit sensitiveMarkerHandlingChanged();
    UserDefaults::standard().setString(sensitiveMarkerHandlingKey, rawValue(value));
}

void AppModel::setSensitiveRevealRequiresAuth(bool value) {
    const bool old = sensitiveRevealRequiresAuth_;
    sensitiveRevealRequiresAuth_ = value;
    emit sensitiveRevealRequiresAuthChanged();
    UserDefaults::standard().setBool(sensitiveRevealRequiresAuthKey, value);
    if (!value)
        setSensitiveRevealUnlocked(true);
    else if (!old)
        setSensitiveRevealUnlocked(false);
}

void AppModel::setSensitiveRevealUnlocked(bool value) {
    assign(sensitiveRevealUnlocked_, value, &AppModel::sensitiveRevealUnlockedChanged);
}

void AppModel::setAppCapturePolicies(QList<AppCapturePolicyRule> rules) {
    appCapturePolicies_ = std::move(rules);
    emit appCapturePoliciesChanged();
    if (appCapturePolicies_.isEmpty())
        UserDefaults::standard().remove(appCapturePoliciesKey);
    else
        UserDefaults::standard().setData(appCapturePoliciesKey, appCapturePolicyRulesToJson(appCapturePolicies_));
    rebuildAppCapturePolicyIndex();
}

void AppModel::setAppLanguage(AppLanguage value) {
    appLanguage_ = value;
    emit appLanguageChanged();
    LanguageManager::shared().setLanguage(value);
}

void AppModel::setAutoCheckUpdatesEnabled(bool value) {
    autoCheckUpdatesEnabled_ = value;
    emit autoCheckUpdatesEnabledChanged();
    UserDefaults::standard().setBool(autoCheckUpdatesEnabledKey, value);
    NotificationCenter::shared().post(autoCheckUpdatesChangedNotification, QVariant(value));
}

void AppModel::setShowMenuBarIcon(bool value) {
    showMenuBarIcon_ = value;
    emit showMenuBarIconChanged();
    UserDefaults::standard().setBool(showMenuBarIconKey, value);
    if (!showMenuBarIcon_ && hideDockIcon_) setHideDockIcon(false);
}

void AppModel::setHideDockIcon(bool value) {
    hideDockIcon_ = value;
    emit hideDockIconChanged();
    if (hideDockIcon_ && !showMenuBarIcon_) {
        setHideDockIcon(false);  // the nested assignment stores false
        return;
    }
    UserDefaults::standard().setBool(hideDockIconKey, value);
}

void AppModel::setCapturePaused(bool value) {
    isCapturePaused_ = value;
    emit isCapturePausedChanged();
    UserDefaults::standard().setBool(capturePausedKey, value);
}

void AppModel::setCanCheckForUpdates(bool value) {
    assign(canCheckForUpdates_, value, &AppModel::canCheckForUpdatesChanged);
}

void AppModel::setIdleTimeoutEnabled(bool value) {
    idleTimeoutEnabled_ = value;
    emit idleTimeoutEnabledChanged();
    UserDefaults::standard().setBool(idleTimeoutEnabledKey, value);
}

void AppModel::setIdleTimeoutMinutes(qint64 value) {
    idleTimeoutMinutes_ = value;
    emit idleTimeoutMinutesChanged();
    UserDefaults::standard().setInteger(idleTimeoutMinutesKey, value);
}

void AppModel::setSidebarAutoHide(bool value) {
    sidebarAutoHide_ = value;
    emit sidebarAutoHideChanged();
    UserDefaults::standard().setBool(sidebarAutoHideKey, value);
}

// --- Appearance ---

std::optional<ColorScheme> AppModel::preferredColorSchemeOverride() const {
    switch (themeMode_) {
        case ThemeMode::system: return std::nullopt;
        case ThemeMode::light: return ColorScheme::light;
        case ThemeMode::dark: return ColorScheme::dark;
    }
    return std::nullopt;
}

Theme AppModel::activeTheme(ColorScheme environment) const {
    switch (themeMode_) {
        case ThemeMode::light: return Theme::light();
        case ThemeMode::dark: return Theme::dark();
        case ThemeMode::system: break;
    }
    const Theme theme = environment == ColorScheme::dark ? Theme::dark() : Theme::light();
    return theme.withPreferredColorScheme(std::nullopt);
}

// --- Walkthrough and updates ---

void AppModel::completeOnboarding() {
    if (!isOnboardingReopen_ && onboardingStartAtLogin_) setLaunchAtLogin(true);
    UserDefaults::standard().setBool(onboardingCompletedKey, true);
    setShowOnboarding(false);
    if (!isOnboardingReopen_)
        setShowModePicker(true);
    else
        isOnboardingReopen_ = false;
}

void AppModel::reopenOnboarding() {
    isOnboardingReopen_ = true;
    setShowOnboarding(true);
}

void AppModel::requestManualUpdateCheck() { NotificationCenter::shared().post(checkForUpdatesNowNotification); }

// --- Login item ---

void AppModel::setLoginItemStatus(LoginItemStatus status) {
    loginItemStatus_ = status;
    emit loginItemStatusChanged();
}

void AppModel::refreshLoginItemStatus() { setLoginItemStatus(dependencies_.loginItemManager->status()); }

void AppModel::setLaunchAtLogin(bool enabled) {
    try {
        dependencies_.loginItemManager->setEnabled(enabled);
        refreshLoginItemStatus();
    } catch (const std::exception& error) {
        // The switch falls back to what the platform holds before the banner shows.
        refreshLoginItemStatus();
        setErrorMessage(localized("Could not update launch at login: %@", {QString::fromUtf8(error.what())}));
    }
}

void AppModel::openLoginItemsSettings() { dependencies_.loginItemManager->openSystemSettingsLoginItems(); }

}  // namespace kavra
