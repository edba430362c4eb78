/*
 * Keeps the pause flag and the per-application capture rules in memory and mirrors both to the
 * preferences. The rules live twice, as a sorted list for display and storage and as a hash for
 * lookup, and both loading and assignment rebuild the hash from the list. Edits copy the list,
 * change the copy and assign it through setAppCapturePolicies, so storage, index and signal stay
 * in step. Identifiers go through one normalization on the way in and at lookup, which is what
 * lets the two match.
 */
#include "ViewModels/CaptureControl.h"

#include "Platform/UserDefaults.h"
#include "Services/Search/SearchNormalization.h"
#include "ViewModels/AppPreferenceKeys.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <exception>

namespace kavra {

CaptureControl::CaptureControl(QObject* parent) : QObject(parent) {}

CaptureControl::~CaptureControl() = default;

void CaptureControl::load() {
    const UserDefaults& defaults = UserDefaults::standard();
    appCapturePolicies_ = loadAppCapturePolicies(defaults.dataValue(AppPreferenceKeys::appCapturePolicies));
    appCapturePolicyIndex_.clear();
    for (const AppCapturePolicyRule& rule : appCapturePolicies_)
        appCapturePolicyIndex_.insert(rule.bundleId, rule.action);
    // With no stored value, capture starts unpaused.
    isCapturePaused_ = defaults.boolValue(AppPreferenceKeys::capturePaused).value_or(false);
}

// The member changes before the signal, so a directly connected slot reads the new value from the
// getter; the preference is written only after such slots return.
void CaptureControl::setCapturePaused(bool value) {
    isCapturePaused_ = value;
    emit isCapturePausedChanged();
    UserDefaults::standard().setBool(AppPreferenceKeys::capturePaused, value);
}

// Takes the list as given, without normalizing, sorting or merging it. Callers must pass
// normalized identifiers, because appCapturePolicyAction looks up the normalized form and would
// miss any other spelling. If an identifier occurs twice, the index keeps the later action.
void CaptureControl::setAppCapturePolicies(QList<AppCapturePolicyRule> rules) {
    appCapturePolicies_ = std::move(rules);
    if (appCapturePolicies_.isEmpty())
        UserDefaults::standard().remove(AppPreferenceKeys::appCapturePolicies);
    else
        UserDefaults::standard().setData(AppPreferenceKeys::appCapturePolicies,
                                         appCapturePolicyRulesToJson(appCapturePolicies_));
    appCapturePolicyIndex_.clear();
    for (const AppCapturePolicyRule& rule : appCapturePolicies_)
        appCapturePolicyIndex_.insert(rule.bundleId, rule.action);
    // Last: a view that follows the signal asks the index (the preview's sensitive gate).
    emit appCapturePoliciesChanged();
}

void CaptureControl::upsertAppCapturePolicy(const QString& bundleId, const std::optional<QString>& appName,
                                            AppCapturePolicyAction action) {
    const QString normalized = normalizeBundleId(bundleId);
    if (normalized.isEmpty()) return;
    const AppCapturePolicyRule rule{.bundleId = normalized, .appName = appName, .action = action};
    QList<AppCapturePolicyRule> rules = appCapturePolicies_;
    const auto existing = std::find_if(rules.begin(), rules.end(),
                                       [&](const AppCapturePolicyRule& kept) { return kept.bundleId == normalized; });
    // The replacement has the same identifier, which is the sort key, so the order still holds and
    // no sort is needed. The new name and action both overwrite the old ones, also when the new
    // name is none.
    if (existing != rules.end()) {
        *existing = rule;
        setAppCapturePolicies(std::move(rules));
        return;
    }
    rules << rule;
    // A new rule is assigned twice, first appended at the end and then sorted, so the signal fires
    // twice and a listener sees the unsorted list first. This call passes a copy, which leaves the
    // local list intact for the sort.
    setAppCapturePolicies(rules);
    sortAppCapturePolicies(rules);
    setAppCapturePolicies(std::move(rules));
}

void CaptureControl::removeAppCapturePolicy(const QString& bundleId) {
    const QString normalized = normalizeBundleId(bundleId);
    if (normalized.isEmpty()) return;
    QList<AppCapturePolicyRule> rules = appCapturePolicies_;
    rules.removeIf([&](const AppCapturePolicyRule& rule) { return rule.bundleId == normalized; });
    setAppCapturePolicies(std::move(rules));
}

void CaptureControl::clearAppCapturePolicies() { setAppCapturePolicies({}); }

// None means that no rule applies, which covers an absent identifier and one that is blank after
// trimming as well as an unknown application.
std::optional<AppCapturePolicyAction> CaptureControl::appCapturePolicyAction(
    const std::optional<QString>& bundleId) const {
    if (!bundleId) return std::nullopt;
    const QString normalized = normalizeBundleId(*bundleId);
    if (normalized.isEmpty()) return std::nullopt;
    const auto found = appCapturePolicyIndex_.constFind(normalized);
    if (found == appCapturePolicyIndex_.constEnd()) return std::nullopt;
    return *found;
}

QString CaptureControl::normalizeBundleId(const QString& bundleId) { return normalizeForSearch(bundleId.trimmed()); }

QList<AppCapturePolicyRule> CaptureControl::loadAppCapturePolicies(const std::optional<QByteArray>& data) {
    if (!data) return {};
    QList<AppCapturePolicyRule> decoded;
    try {
        decoded = appCapturePolicyRulesFromJson(*data);
    } catch (const std::exception&) {
        return {};  // the stored data stays as it is until the next write
    }
    return normalizedAppCapturePolicies(decoded);
}

// Each rule is copied so that its identifier can be rewritten before the comparison. For example,
// "com.a" with one action, "com.b", then " com.a " with another action gives two rules, and
// "com.a" carries the later action.
QList<AppCapturePolicyRule> CaptureControl::normalizedAppCapturePolicies(const QList<AppCapturePolicyRule>& rules) {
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

void CaptureControl::sortAppCapturePolicies(QList<AppCapturePolicyRule>& rules) {
    // Qt's collator compares the C locale by code unit, so that one sorts as English.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    // Numeric mode puts "app9" before "app10"; a plain character comparison would put "app10"
    // first.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rules.begin(), rules.end(), [&](const AppCapturePolicyRule& a, const AppCapturePolicyRule& b) {
        return collator.compare(a.bundleId, b.bundleId) < 0;
    });
}

}  // namespace kavra
