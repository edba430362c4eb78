/*
 * Gathers the strings that AppPreferences uses to reach the stored preferences, together with the
 * names of two notifications it posts. Its load() reads values by these keys and its setters write
 * them back by the same ones, so both sides must share a constant. Changing a string's text cuts
 * the link to values already stored, and load() then falls back as if nothing had been saved. The
 * language key is not among them; load() takes it from kAppLanguagePreferenceKey.
 */
#pragma once

#include <QString>

namespace kavra {

// The names the preferences are stored under. Apart from the preferences
// object, so the model can name them without its header.
struct AppPreferenceKeys {
    // Being static inline, each constant is one object shared by every source file that includes
    // the header, with no separate definition needed.
    static inline const QString copySoundEnabled = QStringLiteral("copySoundEnabled");
    static inline const QString copySoundName = QStringLiteral("copySoundName");
    static inline const QString themeMode = QStringLiteral("themeMode");
    static inline const QString searchExperienceMode = QStringLiteral("searchExperienceMode");
    // The stored text ends in "Mode" although the constant's name does not, so search for both
    // when tracing this value.
    static inline const QString sensitiveHandling = QStringLiteral("sensitiveHandlingMode");
    static inline const QString sensitiveMarkerHandling = QStringLiteral("sensitiveMarkerHandlingMode");
    static inline const QString sensitiveRevealRequiresAuth = QStringLiteral("sensitiveRevealRequiresAuth");
    static inline const QString appCapturePolicies = QStringLiteral("appCapturePolicies");
    static inline const QString historyRetentionPolicy = QStringLiteral("historyRetentionPolicy");
    static inline const QString autoCheckUpdatesEnabled = QStringLiteral("autoCheckUpdatesEnabled");
    static inline const QString showMenuBarIcon = QStringLiteral("showMenuBarIcon");
    static inline const QString hideDockIcon = QStringLiteral("hideDockIcon");
    static inline const QString capturePaused = QStringLiteral("capturePaused");
    static inline const QString idleTimeoutEnabled = QStringLiteral("idleTimeoutEnabled");
    static inline const QString idleTimeoutMinutes = QStringLiteral("idleTimeoutMinutes");
    static inline const QString sidebarAutoHide = QStringLiteral("sidebarAutoHide");
    static inline const QString onboardingCompleted = QStringLiteral("onboardingCompleted");
    static inline const QString historyRetentionNextCleanupAt = QStringLiteral("historyRetentionNextCleanupAt");
    // The folders the Data section's file dialogs last chose a file in.
    static inline const QString historyFileFolder = QStringLiteral("historyFileFolder");
    static inline const QString settingsFileFolder = QStringLiteral("settingsFileFolder");

    // Notifications.
    static inline const QString autoCheckUpdatesChangedNotification = QStringLiteral("AutoCheckUpdatesChanged");
    // Posted without a payload, unlike the notification above, which carries the new bool.
    static inline const QString checkForUpdatesNowNotification =
        QStringLiteral("app.kavra.ClipboardManager.CheckForUpdatesNow");
};

}  // namespace kavra
