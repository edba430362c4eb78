#pragma once

#include "Models/AppLanguage.h"
#include "Models/ClipModels.h"
#include "Models/SensitiveContentHandling.h"
#include "Models/ThemeMode.h"
#include "Platform/ColorScheme.h"
#include "Services/System/LoginItemManaging.h"
#include "ViewModels/AppPreferenceKeys.h"
#include "ViewModels/Theme.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kavra {

class AppMessages;
class Sound;
class SoundPlayer;

// The settings the user chooses, as the views read and write them: each
// setter stores the value under its key (AppPreferenceKeys) and announces
// it; loading writes nothing and announces nothing. Also the login item,
// the copy sound and the update-check requests that sit beside them in the
// settings. Owned by AppModel, whose own reactions (result lists, retention
// schedule) follow the signals. Main thread.
class AppPreferences final : public QObject {
    Q_OBJECT
    Q_PROPERTY(kavra::ThemeMode themeMode READ themeMode WRITE setThemeMode NOTIFY themeModeChanged)
    Q_PROPERTY(kavra::SearchExperienceMode searchExperienceMode READ searchExperienceMode WRITE setSearchExperienceMode
                   NOTIFY searchExperienceModeChanged)
    Q_PROPERTY(bool copySoundEnabled READ copySoundEnabled WRITE setCopySoundEnabled NOTIFY copySoundEnabledChanged)
    Q_PROPERTY(QString copySoundName READ copySoundName WRITE setCopySoundName NOTIFY copySoundNameChanged)
    Q_PROPERTY(kavra::SensitiveContentHandling sensitiveHandling READ sensitiveHandling WRITE setSensitiveHandling
                   NOTIFY sensitiveHandlingChanged)
    Q_PROPERTY(kavra::SensitiveClipboardMarkerHandling sensitiveMarkerHandling READ sensitiveMarkerHandling WRITE
                   setSensitiveMarkerHandling NOTIFY sensitiveMarkerHandlingChanged)
    Q_PROPERTY(bool sensitiveRevealRequiresAuth READ sensitiveRevealRequiresAuth WRITE setSensitiveRevealRequiresAuth
                   NOTIFY sensitiveRevealRequiresAuthChanged)
    Q_PROPERTY(bool sensitiveRevealUnlocked READ sensitiveRevealUnlocked WRITE setSensitiveRevealUnlocked NOTIFY
                   sensitiveRevealUnlockedChanged)
    Q_PROPERTY(kavra::HistoryRetentionPolicy historyRetentionPolicy READ historyRetentionPolicy NOTIFY
                   historyRetentionPolicyChanged)
    Q_PROPERTY(kavra::AppLanguage appLanguage READ appLanguage WRITE setAppLanguage NOTIFY appLanguageChanged)
    Q_PROPERTY(bool autoCheckUpdatesEnabled READ autoCheckUpdatesEnabled WRITE setAutoCheckUpdatesEnabled NOTIFY
                   autoCheckUpdatesEnabledChanged)
    Q_PROPERTY(kavra::LoginItemStatus loginItemStatus READ loginItemStatus NOTIFY loginItemStatusChanged)
    Q_PROPERTY(bool showMenuBarIcon READ showMenuBarIcon WRITE setShowMenuBarIcon NOTIFY showMenuBarIconChanged)
    Q_PROPERTY(bool hideDockIcon READ hideDockIcon WRITE setHideDockIcon NOTIFY hideDockIconChanged)
    Q_PROPERTY(
        bool canCheckForUpdates READ canCheckForUpdates WRITE setCanCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(
        bool idleTimeoutEnabled READ idleTimeoutEnabled WRITE setIdleTimeoutEnabled NOTIFY idleTimeoutEnabledChanged)
    Q_PROPERTY(
        qint64 idleTimeoutMinutes READ idleTimeoutMinutes WRITE setIdleTimeoutMinutes NOTIFY idleTimeoutMinutesChanged)
    Q_PROPERTY(bool sidebarAutoHide READ sidebarAutoHide WRITE setSidebarAutoHide NOTIFY sidebarAutoHideChanged)
    Q_PROPERTY(bool onboardingStartAtLogin READ onboardingStartAtLogin WRITE setOnboardingStartAtLogin NOTIFY
                   onboardingStartAtLoginChanged)

public:
    // A failed login-item change goes to messages' banner. No login item
    // manager: the status stays unavailable and changes do nothing. No sound
    // player: no copy sound is ever found.
    AppPreferences(AppMessages& messages, std::shared_ptr<LoginItemManaging> loginItems,
                   std::shared_ptr<SoundPlayer> soundPlayer, QObject* parent = nullptr);
    ~AppPreferences() override;

    // Reads every stored value and the login item's status; writes nothing,
    // announces nothing.
    void load();

    // The copy sounds, in the order the settings offer them.
    static const QStringList& availableCopySounds();

    ThemeMode themeMode() const { return themeMode_; }
    void setThemeMode(ThemeMode value);
    SearchExperienceMode searchExperienceMode() const { return searchExperienceMode_; }
    // Only a change is stored and announced.
    void setSearchExperienceMode(SearchExperienceMode value);
    bool copySoundEnabled() const { return copySoundEnabled_; }
    void setCopySoundEnabled(bool value);
    const QString& copySoundName() const { return copySoundName_; }
    // Stores the name and reloads the sound.
    void setCopySoundName(const QString& value);
    SensitiveContentHandling sensitiveHandling() const { return sensitiveHandling_; }
    void setSensitiveHandling(SensitiveContentHandling value);
    SensitiveClipboardMarkerHandling sensitiveMarkerHandling() const { return sensitiveMarkerHandling_; }
    void setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling value);
    bool sensitiveRevealRequiresAuth() const { return sensitiveRevealRequiresAuth_; }
    // Turning the check off lifts the lock on sensitive items; turning it on
    // puts the lock back.
    void setSensitiveRevealRequiresAuth(bool value);
    bool sensitiveRevealUnlocked() const { return sensitiveRevealUnlocked_; }
    void setSensitiveRevealUnlocked(bool value);
    HistoryRetentionPolicy historyRetentionPolicy() const { return historyRetentionPolicy_; }
    // Stores and announces a change; true when the value changed. The
    // model's updateHistoryRetentionPolicy also plans the cleanup.
    bool setHistoryRetentionPolicy(HistoryRetentionPolicy value);
    AppLanguage appLanguage() const { return appLanguage_; }
    // Always hands the language to the language manager, also when unchanged.
    void setAppLanguage(AppLanguage value);
    bool autoCheckUpdatesEnabled() const { return autoCheckUpdatesEnabled_; }
    // Stores it and posts "AutoCheckUpdatesChanged" with the value.
    void setAutoCheckUpdatesEnabled(bool value);
    bool showMenuBarIcon() const { return showMenuBarIcon_; }
    // Hiding the tray icon shows the taskbar entry again.
    void setShowMenuBarIcon(bool value);
    bool hideDockIcon() const { return hideDockIcon_; }
    // Refused (stored false) while the tray icon is hidden.
    void setHideDockIcon(bool value);
    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    void setCanCheckForUpdates(bool value);
    bool idleTimeoutEnabled() const { return idleTimeoutEnabled_; }
    void setIdleTimeoutEnabled(bool value);
    qint64 idleTimeoutMinutes() const { return idleTimeoutMinutes_; }
    void setIdleTimeoutMinutes(qint64 value);
    bool sidebarAutoHide() const { return sidebarAutoHide_; }
    void setSidebarAutoHide(bool value);
    // The walkthrough's choice to start at login, applied when it completes; not stored.
    bool onboardingStartAtLogin() const { return onboardingStartAtLogin_; }
    void setOnboardingStartAtLogin(bool value);

    // None for system, else the scheme of the chosen theme.
    std::optional<ColorScheme> preferredColorSchemeOverride() const;
    // The theme to draw with in an environment of the given scheme; the system
    // choice follows the environment and forces no scheme.
    Theme activeTheme(ColorScheme environment) const;

    // Posts the check-for-updates notification.
    void requestManualUpdateCheck();

    // Login item.
    LoginItemStatus loginItemStatus() const { return loginItemStatus_; }
    void refreshLoginItemStatus();
    // Asks the platform, then shows what it reports; a failure also sets the banner.
    void setLaunchAtLogin(bool enabled);
    void openLoginItemsSettings();

    // Copy sound. Loads the chosen sound, else "Glass", else none.
    void updateCopySound();
    // Plays the copy sound when copySoundEnabled allows it, stopping a sound
    // still playing first.
    void playCopySound();
    void previewCopySound() { playCopySound(); }
    bool hasCopySound() const { return copySound_ != nullptr; }

signals:
    void themeModeChanged();
    void searchExperienceModeChanged();
    void copySoundEnabledChanged();
    void copySoundNameChanged();
    void sensitiveHandlingChanged();
    void sensitiveMarkerHandlingChanged();
    void sensitiveRevealRequiresAuthChanged();
    void sensitiveRevealUnlockedChanged();
    void historyRetentionPolicyChanged();
    void appLanguageChanged();
    void autoCheckUpdatesEnabledChanged();
    void loginItemStatusChanged();
    void showMenuBarIconChanged();
    void hideDockIconChanged();
    void canCheckForUpdatesChanged();
    void idleTimeoutEnabledChanged();
    void idleTimeoutMinutesChanged();
    void sidebarAutoHideChanged();
    void onboardingStartAtLoginChanged();

private:
    void setLoginItemStatus(LoginItemStatus status);

    AppMessages& messages_;
    std::shared_ptr<LoginItemManaging> loginItems_;
    std::shared_ptr<SoundPlayer> soundPlayer_;
    std::unique_ptr<Sound> copySound_;

    bool copySoundEnabled_ = true;
    QString copySoundName_;
    ThemeMode themeMode_ = ThemeMode::system;
    SearchExperienceMode searchExperienceMode_ = SearchExperienceMode::rich;
    SensitiveContentHandling sensitiveHandling_ = SensitiveContentHandling::record;
    SensitiveClipboardMarkerHandling sensitiveMarkerHandling_ = SensitiveClipboardMarkerHandling::keep;
    bool sensitiveRevealRequiresAuth_ = false;
    bool sensitiveRevealUnlocked_ = true;
    HistoryRetentionPolicy historyRetentionPolicy_ = HistoryRetentionPolicy::unlimited;
    AppLanguage appLanguage_ = AppLanguage::system;
    bool autoCheckUpdatesEnabled_ = true;
    LoginItemStatus loginItemStatus_ = LoginItemStatus::unavailable;
    bool showMenuBarIcon_ = true;
    bool hideDockIcon_ = false;
    bool canCheckForUpdates_ = true;
    bool idleTimeoutEnabled_ = true;
    qint64 idleTimeoutMinutes_ = 5;
    bool sidebarAutoHide_ = true;
    bool onboardingStartAtLogin_ = true;
};

}  // namespace kavra
