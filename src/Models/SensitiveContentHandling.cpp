/*
 * Converts the capture and retention choices between enumeration cases, stored text and display
 * words, and per-application rules to and from JSON. Each parser hands its list of cases to
 * enumFromRaw, which compares the input with rawValue of each case, so reading and writing share
 * one spelling. Single rules and rule lists are both decoded by decodeRule, which reports bad
 * input through its reader. Retention policies are compared by way of days and strictnessRank.
 */
#include "Models/SensitiveContentHandling.h"

#include "Models/LanguageManager.h"
#include "Models/RawValues.h"

#include <limits>

namespace kavra {
namespace {

AppCapturePolicyRule decodeRule(const JsonObjectReader& reader) {
    AppCapturePolicyRule rule;
    rule.bundleId = reader.requiredString(QStringLiteral("bundleId"));
    rule.appName = reader.optionalString(QStringLiteral("appName"));
    const QString rawAction = reader.requiredString(QStringLiteral("action"));
    const auto action = appCapturePolicyActionFromRaw(rawAction);
    // The dereference below relies on fail not returning: an unlisted action such as "Ignore" with
    // a capital leaves the optional empty.
    if (!action) reader.fail(QStringLiteral("action"), QStringLiteral("\"%1\" is not a capture action").arg(rawAction));
    rule.action = *action;
    return rule;
}

}  // namespace

std::optional<SensitiveContentHandling> sensitiveContentHandlingFromRaw(const QString& raw) {
    // A case left out of the array could be written by rawValue but never read back, so a new case
    // must be added to both.
    return enumFromRaw(allSensitiveContentHandlings, raw);
}

QString rawValue(SensitiveContentHandling handling) {
    switch (handling) {
        case SensitiveContentHandling::record: return QStringLiteral("record");
        case SensitiveContentHandling::mask: return QStringLiteral("mask");
        case SensitiveContentHandling::skip: return QStringLiteral("skip");
    }
    // Reached only by a value outside the listed cases, such as one cast from a bad integer; the
    // result is a null string.
    return {};
}

// Marked for the catalogs, where the settings pane finds them.
QString displayName(SensitiveContentHandling handling) {
    switch (handling) {
        // QT_TRANSLATE_NOOP expands to its second argument alone, so QStringLiteral still receives
        // a plain literal and the English word is returned.
        case SensitiveContentHandling::record: return QStringLiteral(QT_TRANSLATE_NOOP("Kavra", "Record"));
        case SensitiveContentHandling::mask: return QStringLiteral(QT_TRANSLATE_NOOP("Kavra", "Mask"));
        case SensitiveContentHandling::skip: return QStringLiteral(QT_TRANSLATE_NOOP("Kavra", "Skip"));
    }
    return {};
}

std::optional<SensitiveClipboardMarkerHandling> sensitiveClipboardMarkerHandlingFromRaw(const QString& raw) {
    return enumFromRaw(allSensitiveClipboardMarkerHandlings, raw);
}

QString rawValue(SensitiveClipboardMarkerHandling handling) {
    switch (handling) {
        case SensitiveClipboardMarkerHandling::keep: return QStringLiteral("keep");
        case SensitiveClipboardMarkerHandling::ignore: return QStringLiteral("ignore");
    }
    return {};
}

QString displayName(SensitiveClipboardMarkerHandling handling) {
    switch (handling) {
        // Looked up on every call, so a caller that keeps the result must ask again after a
        // language change.
        case SensitiveClipboardMarkerHandling::keep: return localized(QStringLiteral("Keep"));
        case SensitiveClipboardMarkerHandling::ignore: return localized(QStringLiteral("Ignore"));
    }
    return {};
}

std::optional<AppCapturePolicyAction> appCapturePolicyActionFromRaw(const QString& raw) {
    return enumFromRaw(allAppCapturePolicyActions, raw);
}

QString rawValue(AppCapturePolicyAction action) {
    switch (action) {
        case AppCapturePolicyAction::ignore: return QStringLiteral("ignore");
        case AppCapturePolicyAction::sensitive: return QStringLiteral("sensitive");
    }
    return {};
}

QString displayName(AppCapturePolicyAction action) {
    switch (action) {
        case AppCapturePolicyAction::ignore: return localized(QStringLiteral("Ignore"));
        case AppCapturePolicyAction::sensitive: return localized(QStringLiteral("Treat as Sensitive"));
    }
    return {};
}

QByteArray AppCapturePolicyRule::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addString(QStringLiteral("bundleId"), bundleId);
    writer.addString(QStringLiteral("appName"), appName);
    writer.addString(QStringLiteral("action"), rawValue(action));
    return writer.toJson(order);
}

AppCapturePolicyRule AppCapturePolicyRule::fromJson(const QJsonObject& object) {
    return decodeRule(JsonObjectReader(object));
}

size_t qHash(const AppCapturePolicyRule& rule, size_t seed) noexcept {
    // Hashes the same three fields that equality compares. Presence of the name is hashed
    // separately because a missing name and an empty one are unequal, though value_or turns both
    // into an empty string.
    return qHashMulti(seed, rule.bundleId, rule.appName.has_value(), rule.appName.value_or(QString()),
                      static_cast<int>(rule.action));
}

QByteArray appCapturePolicyRulesToJson(const QList<AppCapturePolicyRule>& rules, JsonKeyOrder order) {
    return jsonArrayOf(rules, order);
}

QList<AppCapturePolicyRule> appCapturePolicyRulesFromJson(const QByteArray& json) {
    const QJsonArray array = parseJsonArray(json);
    QList<AppCapturePolicyRule> rules;
    rules.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The element's position becomes the path of its reader, so an error in the third rule is
        // reported under "[2]".
        const QString path = QStringLiteral("[%1]").arg(i);
        // Checked first because toObject() on a non-object gives an empty object, and the error
        // would then blame a missing field. One bad element abandons the whole list.
        if (!array[i].isObject()) throw RecordDecodeError(path, QStringLiteral("expected an object"));
        rules.append(decodeRule(JsonObjectReader(array[i].toObject(), path)));
    }
    return rules;
}

std::optional<HistoryRetentionPolicy> historyRetentionPolicyFromRaw(const QString& raw) {
    return enumFromRaw(allHistoryRetentionPolicies, raw);
}

QString rawValue(HistoryRetentionPolicy policy) {
    switch (policy) {
        case HistoryRetentionPolicy::unlimited: return QStringLiteral("unlimited");
        case HistoryRetentionPolicy::days3: return QStringLiteral("days3");
        case HistoryRetentionPolicy::days7: return QStringLiteral("days7");
        case HistoryRetentionPolicy::days30: return QStringLiteral("days30");
    }
    return {};
}

QString displayName(HistoryRetentionPolicy policy) {
    switch (policy) {
        case HistoryRetentionPolicy::unlimited: return localized(QStringLiteral("Unlimited"));
        case HistoryRetentionPolicy::days3: return localized(QStringLiteral("3 days"));
        case HistoryRetentionPolicy::days7: return localized(QStringLiteral("7 days"));
        case HistoryRetentionPolicy::days30: return localized(QStringLiteral("30 days"));
    }
    return {};
}

std::optional<int> days(HistoryRetentionPolicy policy) {
    switch (policy) {
        // No value means no limit; callers must not read it as zero days.
        case HistoryRetentionPolicy::unlimited: return std::nullopt;
        case HistoryRetentionPolicy::days3: return 3;
        case HistoryRetentionPolicy::days7: return 7;
        case HistoryRetentionPolicy::days30: return 30;
    }
    return std::nullopt;
}

qint64 strictnessRank(HistoryRetentionPolicy policy) {
    const auto kept = days(policy);
    // Unlimited has to rank above every day count, so it takes the largest value instead of 0,
    // which would make it the strictest.
    return kept ? *kept : std::numeric_limits<qint64>::max();
}

bool isStricter(HistoryRetentionPolicy policy, HistoryRetentionPolicy other) {
    // For example, days7 against days30 compares 7 < 30 and is true. Equal policies give false
    // both ways, and unlimited is never stricter than another.
    return strictnessRank(policy) < strictnessRank(other);
}

}  // namespace kavra
