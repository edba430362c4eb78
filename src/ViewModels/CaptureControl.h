#pragma once

#include "Models/SensitiveContentHandling.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace kavra {

// The user's control over capture: whether it is paused and the capture
// rules of applications (ignore their copies, or treat them as sensitive),
// each kept in its preference ("capturePaused", "appCapturePolicies"). Both
// are the user's settings and take no step of the model when they change:
// the views set them here, and the model's capture gate and sensitive check
// read them at each copy. Owned by AppModel. Main thread.
class CaptureControl final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCapturePaused READ isCapturePaused WRITE setCapturePaused NOTIFY isCapturePausedChanged)

public:
    explicit CaptureControl(QObject* parent = nullptr);
    ~CaptureControl() override;

    // Reads the stored pause and rules; writes nothing and announces nothing.
    void load();

    bool isCapturePaused() const { return isCapturePaused_; }
    // Stores the preference; every assignment announces, also of the same value.
    void setCapturePaused(bool value);

    // The rules: one per normalized identifier, sorted by identifier.
    const QList<AppCapturePolicyRule>& appCapturePolicies() const { return appCapturePolicies_; }
    // Stores the list (removing the key when it is empty), rebuilds the index,
    // then announces it.
    void setAppCapturePolicies(QList<AppCapturePolicyRule> rules);
    // Adds a rule, or replaces the rule of that application in place; an
    // identifier that normalizes to nothing changes nothing.
    void upsertAppCapturePolicy(const QString& bundleId, const std::optional<QString>& appName,
                                AppCapturePolicyAction action);
    // Removes the rule of that application; the list is assigned again also
    // when no rule matched.
    void removeAppCapturePolicy(const QString& bundleId);
    void clearAppCapturePolicies();
    // The action of the rule for that application, or none.
    std::optional<AppCapturePolicyAction> appCapturePolicyAction(const std::optional<QString>& bundleId) const;
    // Normalized identifier to action, as the list has them.
    const QHash<QString, AppCapturePolicyAction>& appCapturePolicyIndex() const { return appCapturePolicyIndex_; }

    // Trimmed, then lower-cased as search text (normalizeForSearch).
    static QString normalizeBundleId(const QString& bundleId);
    // The stored rules: none for no or undecodable data; otherwise as
    // normalizedAppCapturePolicies.
    static QList<AppCapturePolicyRule> loadAppCapturePolicies(const std::optional<QByteArray>& data);
    // One rule per normalized, non-empty identifier (a later rule replacing an
    // earlier one in its place), sorted by identifier with ties in input order.
    static QList<AppCapturePolicyRule> normalizedAppCapturePolicies(const QList<AppCapturePolicyRule>& rules);
    // The file browser's order of identifiers: case ignored, runs of digits by value; stable.
    static void sortAppCapturePolicies(QList<AppCapturePolicyRule>& rules);

signals:
    void isCapturePausedChanged();
    void appCapturePoliciesChanged();

private:
    bool isCapturePaused_ = false;
    QList<AppCapturePolicyRule> appCapturePolicies_;
    QHash<QString, AppCapturePolicyAction> appCapturePolicyIndex_;
};

}  // namespace kavra
