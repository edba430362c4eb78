#pragma once

// The settings export file: one JSON object with an identification header
// and a snapshot of 23 preferences. The snapshot keeps the file's texts and
// numbers as they are; the model's applier interprets them. Decoders throw
// RecordDecodeError for any wrong shape; unknown keys are ignored. Plain
// values; any thread.

#include "Models/AppLanguage.h"
#include "Models/ClipModels.h"
#include "Models/JsonCoding.h"
#include "Models/SensitiveContentHandling.h"
#include "Models/SidebarShortcut.h"
#include "Models/ThemeMode.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace kavra {

struct AppSettingsSnapshot {
    QString themeMode = QStringLiteral("system");
    QString searchExperienceMode = QStringLiteral("rich");
    QString appLanguage = QStringLiteral("system");
    bool copySoundEnabled = true;
    QString copySoundName = QStringLiteral("Pop");
    QString historyRetentionPolicy = QStringLiteral("unlimited");
    QString sensitiveHandling = QStringLiteral("record");
    QString sensitiveMarkerHandling = QStringLiteral("keep");
    bool sensitiveRevealRequiresAuth = false;
    QList<AppCapturePolicyRule> appCapturePolicies;
    bool autoCheckUpdatesEnabled = true;
    bool launchAtLoginEnabled = false;
    bool showMenuBarIcon = true;
    bool hideDockIcon = false;
    bool isCapturePaused = false;
    bool idleTimeoutEnabled = true;
    qint64 idleTimeoutMinutes = 5;
    bool sidebarAutoHide = true;
    double sidebarPreferredWidth = 520.0;
    QString sidebarEdge = QStringLiteral("right");
    double sidebarEdgePadding = 0.0;
    bool onboardingCompleted = false;
    std::optional<SidebarShortcut> sidebarShortcut;

    friend bool operator==(const AppSettingsSnapshot&, const AppSettingsSnapshot&) = default;

    // Every key but "sidebarShortcut", which only when present.
    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::sorted) const;
    // Each missing or null key keeps its default above.
    static AppSettingsSnapshot fromJson(const QJsonObject& object, const QString& path = {});
};

struct SettingsExportPayload {
    static inline const QString settingsMagic = QStringLiteral("kavra.settings.export");
    static constexpr qint64 currentVersion = 1;

    AppSettingsSnapshot settings;
    QString magic;
    qint64 version = 0;
    qint64 exportedAt = 0;  // ms since 1970 UTC
    QString appVersion;
    std::optional<QString> bundleIdentifier;

    struct Fields {
        AppSettingsSnapshot settings;
        QString magic = settingsMagic;
        qint64 version = currentVersion;
        qint64 exportedAt = 0;
        std::optional<QString> appVersion{};  // none: exportAppVersion()
        std::optional<QString> bundleIdentifier{};
    };
    static SettingsExportPayload make(Fields fields);

    friend bool operator==(const SettingsExportPayload&, const SettingsExportPayload&) = default;

    // Compact, keys sorted at every depth.
    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::sorted) const;
    // The file's form: indented, one key per line, keys sorted, ending in LF.
    QByteArray toFileBytes() const;
    static SettingsExportPayload fromJson(const QJsonObject& object);
};

// A failure of the settings import; fixed English messages, never translated.
class SettingsExportError : public std::exception {
public:
    enum class Code { unsupportedVersion, unsupportedFormat, malformedPayload };

    explicit SettingsExportError(Code code, qint64 version = 0);
    static SettingsExportError unsupportedVersion(qint64 version) {
        return SettingsExportError(Code::unsupportedVersion, version);
    }

    Code code() const { return code_; }
    qint64 version() const { return version_; }
    QString message() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Code code_;
    qint64 version_ = 0;
    std::string what_;
};

// What an imported snapshot means once interpreted: texts that name no value
// fall back to their defaults, numbers are clamped, the rules are trimmed,
// lower-cased, one per identifier (the file's last) and ordered by
// identifier. The model applies it through its setters.
struct ImportedSettings {
    ThemeMode themeMode = ThemeMode::system;
    SearchExperienceMode searchExperienceMode = SearchExperienceMode::rich;
    AppLanguage appLanguage = AppLanguage::system;
    bool copySoundEnabled = true;
    QString copySoundName;
    HistoryRetentionPolicy historyRetentionPolicy = HistoryRetentionPolicy::unlimited;
    SensitiveContentHandling sensitiveHandling = SensitiveContentHandling::record;
    SensitiveClipboardMarkerHandling sensitiveMarkerHandling = SensitiveClipboardMarkerHandling::keep;
    bool sensitiveRevealRequiresAuth = false;
    QList<AppCapturePolicyRule> appCapturePolicies;
    bool autoCheckUpdatesEnabled = true;
    bool launchAtLoginEnabled = false;
    bool showMenuBarIcon = true;
    bool hideDockIcon = false;  // only with the tray icon shown
    bool isCapturePaused = false;
    bool idleTimeoutEnabled = true;
    qint64 idleTimeoutMinutes = 5;  // 1...240
    bool sidebarAutoHide = true;
    double sidebarPreferredWidth = 520.0;  // 360...1024
    bool sidebarOnLeftEdge = false;        // only the text "left"
    double sidebarEdgePadding = 0.0;       // 0 or more
    bool onboardingCompleted = false;
    std::optional<SidebarShortcut> sidebarShortcut;

    // availableSounds: the copy sounds in offered order; a name not among
    // them becomes the first, or "Pop" when there is none.
    static ImportedSettings interpret(const AppSettingsSnapshot& snapshot, const QStringList& availableSounds);
};

// The payload of a settings file's bytes, checked as the importer does:
// text that holds a duplicate key, is nested too deeply or does not decode
// gives malformedPayload; another magic unsupportedFormat; a version other
// than 1 unsupportedVersion. Throws SettingsExportError.
SettingsExportPayload decodeSettingsExportFile(const QByteArray& bytes);

}  // namespace kavra
