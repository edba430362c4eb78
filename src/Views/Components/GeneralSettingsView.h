#pragma once

#include "Services/System/LoginItemManaging.h"
#include "ViewModels/Theme.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QPushButton;
class QToolButton;

namespace kavra {

class AppPreferences;
class SettingsDivider;
class SettingsRow;
class SettingsSegmentedPicker;
class SettingsToggle;

// The English subtitle of the start-at-login row for a status.
QString loginItemSubtitle(LoginItemStatus status);
// The English subtitle of the taskbar-icon row: why it needs the tray icon.
QString hideDockSubtitle(bool showMenuBarIcon);
// "2.3 (41)"; "Unknown" stands for an empty version and "?" for an empty build.
QString versionString(const QString& shortVersion, const QString& build);

// What the General section needs besides the model.
struct GeneralSettingsOptions {
    QString shortVersion;
    QString buildNumber;
    // The release feed "What's New" opens; the link is disabled unless it may
    // be opened (https, or http to this machine).
    QUrl releaseNotesUrl;
    // Opens a link in the browser. Required.
    std::function<void(const QUrl&)> openUrl;
    // Whether a system tray can show our icon; without one the taskbar icon
    // may not be hidden (Quit and Settings must stay reachable). Required.
    std::function<bool()> isSystemTrayAvailable;
};

// The General section: appearance, language, copy sound, start-up, tray and
// taskbar, version and updates. It holds no state: controls show the model's
// values (set with their signals blocked) and only a user's click or choice
// writes. The model outlives it. Main thread.
class GeneralSettingsView final : public QWidget {
    Q_OBJECT

public:
    GeneralSettingsView(AppPreferences& model, const Theme& theme, GeneralSettingsOptions options,
                        QWidget* parent = nullptr);

    // Reads every value, enabling and subtitle from the model again.
    void refresh();

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeThemePicker();
    void restyle(const Theme& theme);

    QPointer<AppPreferences> model_;
    GeneralSettingsOptions options_;
    SettingsSegmentedPicker* themePicker_ = nullptr;
    QComboBox* languagePicker_ = nullptr;
    SettingsToggle* copySoundToggle_ = nullptr;
    SettingsDivider* soundDivider_ = nullptr;
    SettingsRow* soundRow_ = nullptr;
    QComboBox* soundPicker_ = nullptr;
    QToolButton* soundPreview_ = nullptr;
    SettingsToggle* launchAtLoginToggle_ = nullptr;
    SettingsRow* launchAtLoginRow_ = nullptr;
    SettingsDivider* approvalDivider_ = nullptr;
    QWidget* approvalHint_ = nullptr;
    SettingsToggle* showMenuBarIconToggle_ = nullptr;
    SettingsToggle* hideDockIconToggle_ = nullptr;
    SettingsRow* hideDockIconRow_ = nullptr;
    SettingsToggle* autoCheckUpdatesToggle_ = nullptr;
    QPushButton* whatsNew_ = nullptr;
    QPushButton* checkForUpdates_ = nullptr;
};

}  // namespace kavra
