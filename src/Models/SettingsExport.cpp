/*
 * Writes the application's settings as a versioned JSON export and turns such a file back into
 * usable values. On the way out, a snapshot is wrapped in a payload, and toFileBytes produces the
 * final text. On the way in, decodeSettingsExportFile checks structure, magic and version, but
 * leaves the setting values as they were written. ImportedSettings::interpret then replaces
 * unknown texts with defaults, limits numbers and merges capture rules. Code that applies an
 * import should therefore use the interpreted result, not the raw snapshot.
 */
#include "Models/SettingsExport.h"

#include "Models/ClipboardStreamRecords.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavra {
namespace {

SidebarShortcut decodeShortcut(const JsonObjectReader& reader) {
    const qint64 keyCode = reader.requiredInteger(QStringLiteral("keyCode"));
    const qint64 modifiers = reader.requiredInteger(QStringLiteral("modifiersRawValue"));
    // The range is checked on the signed 64-bit value, before the cast below: 4294967296 would
    // otherwise wrap to key code 0 and pass as a different key.
    if (keyCode < 0 || keyCode > std::numeric_limits<std::uint32_t>::max())
        reader.fail(QStringLiteral("keyCode"), QStringLiteral("%1 is not an unsigned 32-bit integer").arg(keyCode));
    // Qt's reader stops at signed 64 bits; the flags that exist fit well below.
    if (modifiers < 0)
        reader.fail(QStringLiteral("modifiersRawValue"), QStringLiteral("%1 is negative").arg(modifiers));
    return SidebarShortcut{static_cast<std::uint32_t>(keyCode), static_cast<std::uint64_t>(modifiers)};
}

}  // namespace

QByteArray AppSettingsSnapshot::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addString(QStringLiteral("themeMode"), themeMode);
    writer.addString(QStringLiteral("searchExperienceMode"), searchExperienceMode);
    writer.addString(QStringLiteral("appLanguage"), appLanguage);
    writer.addBool(QStringLiteral("copySoundEnabled"), copySoundEnabled);
    writer.addString(QStringLiteral("copySoundName"), copySoundName);
    writer.addString(QStringLiteral("historyRetentionPolicy"), historyRetentionPolicy);
    writer.addString(QStringLiteral("sensitiveHandling"), sensitiveHandling);
    writer.addString(QStringLiteral("sensitiveMarkerHandling"), sensitiveMarkerHandling);
    writer.addBool(QStringLiteral("sensitiveRevealRequiresAuth"), sensitiveRevealRequiresAuth);
    // The nested array is serialised separately and inserted as raw JSON, so the key order must be
    // passed along for the rules to follow it too.
    writer.addRaw(QStringLiteral("appCapturePolicies"), appCapturePolicyRulesToJson(appCapturePolicies, order));
    writer.addBool(QStringLiteral("autoCheckUpdatesEnabled"), autoCheckUpdatesEnabled);
    writer.addBool(QStringLiteral("launchAtLoginEnabled"), launchAtLoginEnabled);
    writer.addBool(QStringLiteral("showMenuBarIcon"), showMenuBarIcon);
    writer.addBool(QStringLiteral("hideDockIcon"), hideDockIcon);
    writer.addBool(QStringLiteral("isCapturePaused"), isCapturePaused);
    writer.addBool(QStringLiteral("idleTimeoutEnabled"), idleTimeoutEnabled);
    writer.addInteger(QStringLiteral("idleTimeoutMinutes"), idleTimeoutMinutes);
    writer.addBool(QStringLiteral("sidebarAutoHide"), sidebarAutoHide);
    // Seventeen significant digits are enough for any finite double to read back as exactly the
    // same value; fewer could shift it slightly on each export and import.
    writer.addRaw(QStringLiteral("sidebarPreferredWidth"), QByteArray::number(sidebarPreferredWidth, 'g', 17));
    writer.addString(QStringLiteral("sidebarEdge"), sidebarEdge);
    writer.addRaw(QStringLiteral("sidebarEdgePadding"), QByteArray::number(sidebarEdgePadding, 'g', 17));
    writer.addBool(QStringLiteral("onboardingCompleted"), onboardingCompleted);
    // With no shortcut set the key is left out entirely, and fromJson then leaves the optional
    // empty.
    if (sidebarShortcut) {
        JsonObjectWriter shortcut;
        shortcut.addInteger(QStringLiteral("keyCode"), sidebarShortcut->keyCode);
        shortcut.addRaw(QStringLiteral("modifiersRawValue"), QByteArray::number(sidebarShortcut->modifiersRawValue));
        writer.addRaw(QStringLiteral("sidebarShortcut"), shortcut.toJson(order));
    }
    return writer.toJson(order);
}

AppSettingsSnapshot AppSettingsSnapshot::fromJson(const QJsonObject& object, const QString& path) {
    const JsonObjectReader reader(object, path);
    // Starts from the member defaults, and the helpers below overwrite a field only when the
    // reader yields a value. A file lacking some settings thus still loads, and a new setting
    // needs a sensible default in the struct.
    AppSettingsSnapshot s;
    const auto text = [&](const char* key, QString& field) {
        if (auto value = reader.optionalString(QLatin1String(key))) field = *value;
    };
    const auto flag = [&](const char* key, bool& field) {
        if (auto value = reader.optionalBool(QLatin1String(key))) field = *value;
    };
    const auto number = [&](const char* key, double& field) {
        if (auto value = reader.optionalDouble(QLatin1String(key))) field = *value;
    };
    // Texts are taken as they stand, even when they name no known case; interpret decides what an
    // unknown one means.
    text("themeMode", s.themeMode);
    text("searchExperienceMode", s.searchExperienceMode);
    text("appLanguage", s.appLanguage);
    flag("copySoundEnabled", s.copySoundEnabled);
    text("copySoundName", s.copySoundName);
    text("historyRetentionPolicy", s.historyRetentionPolicy);
    text("sensitiveHandling", s.sensitiveHandling);
    text("sensitiveMarkerHandling", s.sensitiveMarkerHandling);
    flag("sensitiveRevealRequiresAuth", s.sensitiveRevealRequiresAuth);
    const QString rulesKey = QStringLiteral("appCapturePolicies");
    if (const auto rules = reader.optionalArray(rulesKey)) {
        for (qsizetype i = 0; i < rules->size(); ++i) {
            // Called only for its check. Without it toObject() would turn a non-object into an
            // empty object, and the error would concern a missing field instead of this element.
            reader.objectElement(rulesKey, *rules, i);  // throws unless an object
            s.appCapturePolicies.append(AppCapturePolicyRule::fromJson(rules->at(i).toObject()));
        }
    }
    flag("autoCheckUpdatesEnabled", s.autoCheckUpdatesEnabled);
    flag("launchAtLoginEnabled", s.launchAtLoginEnabled);
    flag("showMenuBarIcon", s.showMenuBarIcon);
    flag("hideDockIcon", s.hideDockIcon);
    flag("isCapturePaused", s.isCapturePaused);
    flag("idleTimeoutEnabled", s.idleTimeoutEnabled);
    // Any integer is accepted here, including zero and negatives; the limits are applied in
    // interpret.
    if (const auto minutes = reader.optionalInteger(QStringLiteral("idleTimeoutMinutes")))
        s.idleTimeoutMinutes = *minutes;
    flag("sidebarAutoHide", s.sidebarAutoHide);
    number("sidebarPreferredWidth", s.sidebarPreferredWidth);
    text("sidebarEdge", s.sidebarEdge);
    number("sidebarEdgePadding", s.sidebarEdgePadding);
    flag("onboardingCompleted", s.onboardingCompleted);
    const QString shortcutKey = QStringLiteral("sidebarShortcut");
    // The nested reader gets the full key path, so an error in the key code names its place inside
    // the settings and not just "keyCode".
    if (const auto shortcut = reader.optionalObject(shortcutKey))
        s.sidebarShortcut = decodeShortcut(JsonObjectReader(*shortcut, reader.keyPath(shortcutKey)));
    return s;
}

// Takes the fields by value so that their contents can be moved into the payload. A caller may
// supply its own appVersion; otherwise exportAppVersion() provides it.
SettingsExportPayload SettingsExportPayload::make(Fields fields) {
    SettingsExportPayload payload;
    payload.settings = std::move(fields.settings);
    payload.magic = std::move(fields.magic);
    payload.version = fields.version;
    payload.exportedAt = fields.exportedAt;
    payload.appVersion = fields.appVersion.value_or(exportAppVersion());
    payload.bundleIdentifier = std::move(fields.bundleIdentifier);
    return payload;
}

QByteArray SettingsExportPayload::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addString(QStringLiteral("magic"), magic);
    writer.addInteger(QStringLiteral("version"), version);
    writer.addInteger(QStringLiteral("exportedAt"), exportedAt);
    writer.addString(QStringLiteral("appVersion"), appVersion);
    writer.addString(QStringLiteral("bundleIdentifier"), bundleIdentifier);
    writer.addRaw(QStringLiteral("settings"), settings.toJson(order));
    return writer.toJson(order);
}

// Sorted keys keep the layout independent of the order in which the members are added, so equal
// payloads give equal bytes.
QByteArray SettingsExportPayload::toFileBytes() const { return prettyPrintedJson(toJson(JsonKeyOrder::sorted)) + '\n'; }

SettingsExportPayload SettingsExportPayload::fromJson(const QJsonObject& object) {
    const JsonObjectReader reader(object);
    SettingsExportPayload payload;
    payload.magic = reader.requiredString(QStringLiteral("magic"));
    payload.version = reader.requiredInteger(QStringLiteral("version"));
    payload.exportedAt = reader.requiredInteger(QStringLiteral("exportedAt"));
    payload.appVersion = reader.requiredString(QStringLiteral("appVersion"));
    payload.bundleIdentifier = reader.optionalString(QStringLiteral("bundleIdentifier"));
    const QString settingsKey = QStringLiteral("settings");
    const auto settings = reader.optionalObject(settingsKey);
    // Separate from the snapshot's own leniency: single settings may be absent, but the object
    // holding them may not. The dereference below relies on fail not returning.
    if (!settings) reader.fail(settingsKey, QStringLiteral("missing"));
    // Passing the key as the path makes errors inside the snapshot read as lying under "settings".
    payload.settings = AppSettingsSnapshot::fromJson(*settings, settingsKey);
    return payload;
}

// what_ is built by message(), which reads code_ and version_. Members are initialised in
// declaration order, so both must stay declared before what_.
SettingsExportError::SettingsExportError(Code code, qint64 version)
    : code_(code), version_(version), what_(message().toStdString()) {}

QString SettingsExportError::message() const {
    switch (code_) {
        case Code::unsupportedVersion: return QStringLiteral("Unsupported settings export version %1.").arg(version_);
        case Code::unsupportedFormat: return QStringLiteral("Unsupported settings export format.");
        // Leaves the switch for the shared text below, which also covers a code outside the listed
        // cases.
        case Code::malformedPayload: break;
    }
    return QStringLiteral("Settings export file is malformed.");
}

SettingsExportPayload decodeSettingsExportFile(const QByteArray& bytes) {
    SettingsExportPayload payload;
    try {
        // Only RecordDecodeError is translated, so callers need not know the JSON layer's error
        // type; its key path is dropped here. Any other exception passes through unchanged.
        payload = SettingsExportPayload::fromJson(parseUntrustedJsonObject(bytes));
    } catch (const RecordDecodeError&) {
        throw SettingsExportError(SettingsExportError::Code::malformedPayload);
    }
    // The magic is tested before the version, since a version number means nothing in another
    // format. A file with a foreign magic and an unknown version is thus reported as
    // unsupportedFormat.
    if (payload.magic != SettingsExportPayload::settingsMagic)
        throw SettingsExportError(SettingsExportError::Code::unsupportedFormat);
    // Requires an exact match, so older versions are refused as well as newer ones. The error
    // carries the number found for its message.
    if (payload.version != SettingsExportPayload::currentVersion)
        throw SettingsExportError::unsupportedVersion(payload.version);
    return payload;
}

// Rejects nothing: every field gets a usable value, so one odd setting does not spoil the import.
// Sounds are matched against the list the caller passes in, as the installed set may differ from
// the exporter's.
ImportedSettings ImportedSettings::interpret(const AppSettingsSnapshot& s, const QStringList& availableSounds) {
    ImportedSettings out;
    out.themeMode = themeModeFromRaw(s.themeMode).value_or(ThemeMode::system);
    out.searchExperienceMode = searchExperienceModeFromRaw(s.searchExperienceMode).value_or(SearchExperienceMode::rich);
    out.appLanguage = appLanguageFromRaw(s.appLanguage).value_or(AppLanguage::system);
    out.copySoundEnabled = s.copySoundEnabled;
    // An unknown sound becomes the first available one, and "Pop" is used only when the list is
    // empty.
    out.copySoundName =
        availableSounds.contains(s.copySoundName) ? s.copySoundName : availableSounds.value(0, QStringLiteral("Pop"));
    out.historyRetentionPolicy =
        historyRetentionPolicyFromRaw(s.historyRetentionPolicy).value_or(HistoryRetentionPolicy::unlimited);
    out.sensitiveHandling =
        sensitiveContentHandlingFromRaw(s.sensitiveHandling).value_or(SensitiveContentHandling::record);
    out.sensitiveMarkerHandling = sensitiveClipboardMarkerHandlingFromRaw(s.sensitiveMarkerHandling)
                                      .value_or(SensitiveClipboardMarkerHandling::keep);
    out.sensitiveRevealRequiresAuth = s.sensitiveRevealRequiresAuth;

    // Iterates over copies because the identifier is rewritten while the snapshot stays const.
    for (AppCapturePolicyRule rule : s.appCapturePolicies) {
        // Normalised before the comparison below, so " Org.Example.App" and "org.example.app"
        // count as one application. An identifier of nothing but spaces becomes empty and its rule
        // is dropped.
        rule.bundleId = rule.bundleId.trimmed().toLower();
        if (rule.bundleId.isEmpty()) continue;
        const auto same =
            std::find_if(out.appCapturePolicies.begin(), out.appCapturePolicies.end(),
                         [&](const AppCapturePolicyRule& kept) { return kept.bundleId == rule.bundleId; });
        // The later duplicate wins as a whole, name and action included, but takes the earlier
        // rule's place in the list.
        if (same != out.appCapturePolicies.end())
            *same = rule;
        else
            out.appCapturePolicies.append(rule);
    }
    QCollator collator;
    // Runs of digits compare as numbers, so "app2" sorts before "app10"; plain text order would
    // reverse them.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so identifiers the collator treats as equal keep the order in which they were first
    // met.
    std::stable_sort(out.appCapturePolicies.begin(), out.appCapturePolicies.end(),
                     [&](const AppCapturePolicyRule& a, const AppCapturePolicyRule& b) {
                         return collator.compare(a.bundleId, b.bundleId) < 0;
                     });

    out.autoCheckUpdatesEnabled = s.autoCheckUpdatesEnabled;
    out.launchAtLoginEnabled = s.launchAtLoginEnabled;
    out.showMenuBarIcon = s.showMenuBarIcon;
    // The Dock icon may be hidden only while the menu bar icon is shown; a file asking to hide
    // both gets the Dock icon back.
    out.hideDockIcon = s.showMenuBarIcon && s.hideDockIcon;
    out.isCapturePaused = s.isCapturePaused;
    out.idleTimeoutEnabled = s.idleTimeoutEnabled;
    // Zero or a negative count becomes 1 and 500 becomes 240. The explicit type lets the int
    // literals match the 64-bit field.
    out.idleTimeoutMinutes = std::clamp<qint64>(s.idleTimeoutMinutes, 1, 240);
    out.sidebarAutoHide = s.sidebarAutoHide;
    // A number beyond a double's range reads as infinity: keep the default.
    const double width = std::isfinite(s.sidebarPreferredWidth) ? s.sidebarPreferredWidth : 520.0;
    // A width of 200 becomes 360 and 2000 becomes 1024, while infinity has already become 520 and
    // so does not end up at the maximum.
    out.sidebarPreferredWidth = std::clamp(width, 360.0, 1024.0);
    // The match is exact: "Left", an empty text or anything else selects the other side.
    out.sidebarOnLeftEdge = s.sidebarEdge == QLatin1String("left");
    // Negative and non-finite paddings become 0; a positive one is kept as it is, with no upper
    // limit here.
    out.sidebarEdgePadding =
        std::isfinite(s.sidebarEdgePadding) && s.sidebarEdgePadding > 0 ? s.sidebarEdgePadding : 0.0;
    out.onboardingCompleted = s.onboardingCompleted;
    out.sidebarShortcut = s.sidebarShortcut;
    return out;
}

}  // namespace kavra
