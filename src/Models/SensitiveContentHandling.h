#pragma once

// What capture does with sensitive or marked content and per source
// application, and how long history is kept. Enumerations are stored by raw
// text; parsing is exact and case-sensitive and gives std::nullopt for anything
// unlisted. All values are plain and thread-safe to copy.

#include "Models/JsonCoding.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace kavra {

// What capture does with text the sensitive-content detector flags. Text it
// does not flag is stored unchanged under every case.
enum class SensitiveContentHandling {
    record,  // stored unchanged
    mask,    // stored in the detector's masked form
    skip,    // not stored
};
std::optional<SensitiveContentHandling> sensitiveContentHandlingFromRaw(const QString& raw);
QString rawValue(SensitiveContentHandling handling);
inline constexpr std::array<SensitiveContentHandling, 3> allSensitiveContentHandlings{
    SensitiveContentHandling::record, SensitiveContentHandling::mask, SensitiveContentHandling::skip};
// The plain English word ("Record", "Mask", "Skip"), untranslated: the settings
// pane translates it itself.
QString displayName(SensitiveContentHandling handling);

// What capture does with a change its source application marks as concealed.
enum class SensitiveClipboardMarkerHandling {
    keep,    // recorded and classified sensitive
    ignore,  // not recorded
};
std::optional<SensitiveClipboardMarkerHandling> sensitiveClipboardMarkerHandlingFromRaw(const QString& raw);
QString rawValue(SensitiveClipboardMarkerHandling handling);
inline constexpr std::array<SensitiveClipboardMarkerHandling, 2> allSensitiveClipboardMarkerHandlings{
    SensitiveClipboardMarkerHandling::keep, SensitiveClipboardMarkerHandling::ignore};
// "Keep" or "Ignore" in the display language. Any thread.
QString displayName(SensitiveClipboardMarkerHandling handling);

// The action of a per-application capture rule.
enum class AppCapturePolicyAction {
    ignore,     // the copy is not recorded
    sensitive,  // recorded and classified sensitive
};
std::optional<AppCapturePolicyAction> appCapturePolicyActionFromRaw(const QString& raw);
QString rawValue(AppCapturePolicyAction action);
inline constexpr std::array<AppCapturePolicyAction, 2> allAppCapturePolicyActions{AppCapturePolicyAction::ignore,
                                                                                  AppCapturePolicyAction::sensitive};
// "Ignore" or "Treat as Sensitive" in the display language. Any thread.
QString displayName(AppCapturePolicyAction action);

// One per-application capture rule. The rule stores what it is given; callers
// normalise the bundle identifier and keep one rule per identifier.
struct AppCapturePolicyRule {
    QString bundleId;  // the rule's identity
    std::optional<QString> appName;
    AppCapturePolicyAction action = AppCapturePolicyAction::ignore;

    const QString& id() const { return bundleId; }

    friend bool operator==(const AppCapturePolicyRule&, const AppCapturePolicyRule&) = default;

    // {"bundleId", "appName" only when present, "action"}.
    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::declared) const;
    // "bundleId" and "action" are required; "appName" may be missing or null.
    // Throws RecordDecodeError for any other shape.
    static AppCapturePolicyRule fromJson(const QJsonObject& object);
};
size_t qHash(const AppCapturePolicyRule& rule, size_t seed = 0) noexcept;

// A list of rules as one JSON array (the "appCapturePolicies" preference and
// export key), and back. Reading throws RecordDecodeError when any element is
// malformed.
QByteArray appCapturePolicyRulesToJson(const QList<AppCapturePolicyRule>& rules,
                                       JsonKeyOrder order = JsonKeyOrder::declared);
QList<AppCapturePolicyRule> appCapturePolicyRulesFromJson(const QByteArray& json);

// How long history is retained.
enum class HistoryRetentionPolicy { unlimited, days3, days7, days30 };
std::optional<HistoryRetentionPolicy> historyRetentionPolicyFromRaw(const QString& raw);
QString rawValue(HistoryRetentionPolicy policy);
inline constexpr std::array<HistoryRetentionPolicy, 4> allHistoryRetentionPolicies{
    HistoryRetentionPolicy::unlimited, HistoryRetentionPolicy::days3, HistoryRetentionPolicy::days7,
    HistoryRetentionPolicy::days30};
// "Unlimited", "3 days", "7 days", "30 days" in the display language. Any thread.
QString displayName(HistoryRetentionPolicy policy);
// The days kept; none for unlimited.
std::optional<int> days(HistoryRetentionPolicy policy);
// `days`, or the largest 64-bit integer for unlimited.
qint64 strictnessRank(HistoryRetentionPolicy policy);
// True when `policy` keeps history for fewer days than `other`.
bool isStricter(HistoryRetentionPolicy policy, HistoryRetentionPolicy other);

}  // namespace kavra
