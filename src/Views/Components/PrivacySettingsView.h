#pragma once

#include "Models/ClipModels.h"
#include "Models/SecurityMode.h"
#include "Models/SensitiveContentHandling.h"
#include "Platform/NotificationCenter.h"
#include "ViewModels/Theme.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kavra {

class AppModel;
class SettingsDivider;
class SettingsRow;
class SettingsSegmentedPicker;
class SettingsToggle;

// The minutes "Lock After" offers.
inline constexpr std::array<int, 6> idleLockMinuteChoices{1, 2, 5, 10, 15, 30};

// Whether the storage mode may be switched from the settings: never while a
// migration runs; in plain mode always, in encrypted mode while unlocked.
bool canChangeSecurityMode(SecurityMode mode, bool isMigrating, bool isUnlocked);
// The applications "Add from Recent Apps" offers: without a blank or missing
// id, and the first of ids equal after trimming and lower-casing.
QList<SearchAppSuggestion> filterAppPolicySuggestions(const QList<SearchAppSuggestion>& suggestions);

// The Privacy section: storage mode, idle lock, sensitive text and markers,
// the sensitive-content lock, per-application capture rules and retention.
// It keeps only presentation state (the two confirmations, the rule form and
// its suggestions); every lasting change goes through the model. Controls show
// the model's values and only a user's action writes. The model outlives it.
// Main thread.
class PrivacySettingsView final : public QWidget {
    Q_OBJECT

public:
    PrivacySettingsView(AppModel& model, const Theme& theme, QWidget* parent = nullptr);
    ~PrivacySettingsView() override;

    // The mode button's action: asks "Switch Security Mode?" unless the mode may not change.
    void toggleSecurityMode();
    // The retention picker's write: nothing for the same policy, a confirmation
    // for a stricter one, else applied at once.
    void requestRetentionPolicyChange(HistoryRetentionPolicy policy);
    // Whether uiTestPromptRetention3DaysNotification asks for the 3-day
    // window as the picker would; set for automated interface runs only.
    void setAnswersTestRetentionPrompt(bool answers);
    // Loads the applications of the history for "Add from Recent Apps"; only
    // the newest load applies, and only while the model is unlocked.
    void refreshAppPolicySuggestions();
    // The add button's action.
    void addOrUpdateAppCapturePolicyRule();

    // The open confirmation, else null (for tests).
    QMessageBox* openConfirmation() const { return confirmation_.data(); }
    const QList<SearchAppSuggestion>& appPolicySuggestions() const { return suggestions_; }

    // Reads every value, row and enabling from the model again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A rule's row in the list.
    struct RuleRow {
        QFrame* frame = nullptr;
        QComboBox* action = nullptr;
        AppCapturePolicyRule rule;
    };

    QWidget* makeRuleEditor(const Theme& theme);
    RuleRow makeRuleRow(const AppCapturePolicyRule& rule);
    // Brings the rows to the model's rules, making only the rows that are new,
    // a slice at a time: a pass that leaves rows unmade schedules the next.
    void updateRules();
    void scheduleRuleUpdate();
    void updateRuleForm();
    void applySuggestions(QList<SearchAppSuggestion> suggestions);
    void confirm(const QString& title, const QString& message, const QString& destructive,
                 std::function<void()> onConfirm);
    void handleUnlockChange();
    void restyle(const Theme& theme);

    QPointer<AppModel> model_;
    Theme theme_;
    QList<SearchAppSuggestion> suggestions_;
    quint64 suggestionsGeneration_ = 0;
    bool lastUnlocked_ = false;
    QPointer<QMessageBox> confirmation_;
    NotificationCenter::Token retentionPromptObserver_{};

    SettingsRow* modeRow_ = nullptr;
    QPushButton* modeButton_ = nullptr;
    QLabel* modeHint_ = nullptr;
    SettingsDivider* idleDivider_ = nullptr;
    SettingsRow* idleRow_ = nullptr;
    SettingsToggle* idleToggle_ = nullptr;
    SettingsDivider* idleMinutesDivider_ = nullptr;
    SettingsRow* idleMinutesRow_ = nullptr;
    QComboBox* idleMinutesPicker_ = nullptr;
    SettingsSegmentedPicker* sensitivePicker_ = nullptr;
    SettingsSegmentedPicker* markerPicker_ = nullptr;
    SettingsToggle* revealLockToggle_ = nullptr;
    SettingsDivider* revealDivider_ = nullptr;
    SettingsRow* revealRow_ = nullptr;
    QPushButton* revealButton_ = nullptr;
    QComboBox* retentionPicker_ = nullptr;

    QLabel* rulesTitle_ = nullptr;
    QToolButton* recentApps_ = nullptr;
    QLineEdit* bundleIdField_ = nullptr;
    QLineEdit* appNameField_ = nullptr;
    QComboBox* actionPicker_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QWidget* ruleList_ = nullptr;
    QVBoxLayout* ruleLayout_ = nullptr;
    std::vector<RuleRow> ruleRows_;  // the model's order
    QLabel* emptyRules_ = nullptr;
    bool ruleUpdateScheduled_ = false;
};

}  // namespace kavra
