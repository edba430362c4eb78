/*
 * Builds the privacy page of the settings and keeps it in step with the model. A control writes
 * the user's choice to the model; the model's change signals lead back to refresh(), which sets
 * the controls from the model's current values. The capture rules are handled apart: updateRules()
 * matches rows to the model's list in passes, and the recent applications load asynchronously
 * under a generation counter that drops outdated answers. A switch of security mode or a stricter
 * retention first goes through confirm(). The model may go before the page, so handlers test
 * model_ before they use it.
 */
#include "Views/Components/PrivacySettingsView.h"

#include "Models/LanguageManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/CaptureControl.h"
#include "ViewModels/StorageState.h"
#include "ViewModels/VaultLock.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/PasswordFields.h"
#include "Views/Components/SettingsComponents.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMultiHash>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavra {

// A running migration blocks the change in both modes. Otherwise plain mode can be left at any
// time, while encrypted mode needs an unlocked vault: encrypted, not migrating and locked gives
// false.
bool canChangeSecurityMode(SecurityMode mode, bool isMigrating, bool isUnlocked) {
    if (isMigrating) return false;
    return mode == SecurityMode::plain || isUnlocked;
}

// Keeps the first suggestion for each application ID, in the given order, and drops those without
// one. IDs are compared trimmed and in lower case, so " org.Foo " followed by "org.foo" leaves one
// entry. That entry is kept as it came, with its spaces; the form trims the ID when the rule is
// added.
QList<SearchAppSuggestion> filterAppPolicySuggestions(const QList<SearchAppSuggestion>& suggestions) {
    QList<SearchAppSuggestion> kept;
    QSet<QString> seen;
    for (const SearchAppSuggestion& suggestion : suggestions) {
        if (!suggestion.appBundle) continue;
        const QString id = suggestion.appBundle->trimmed();
        if (id.isEmpty()) continue;
        if (seen.contains(id.toLower())) continue;
        seen.insert(id.toLower());
        kept << suggestion;
    }
    return kept;
}

namespace {

QString modeName(SecurityMode mode) {
    return localized(mode == SecurityMode::encrypted ? QStringLiteral("Encrypted") : QStringLiteral("Plain"));
}

// Each listed duration is a whole string of its own, so a translation can word it freely. A value
// without a case here shows as a bare number: 7 gives "7".
QString minutesLabel(int minutes) {
    switch (minutes) {
        case 1: return localized(QStringLiteral("1 min"));
        case 2: return localized(QStringLiteral("2 min"));
        case 5: return localized(QStringLiteral("5 min"));
        case 10: return localized(QStringLiteral("10 min"));
        case 15: return localized(QStringLiteral("15 min"));
        case 30: return localized(QStringLiteral("30 min"));
        default: return QString::number(minutes);
    }
}

// Rows made in one pass; the rest wait for the next turn of the event loop,
// so that a long list never stalls the window.
constexpr int ruleRowsPerPass = 50;

// The position of an action in allAppCapturePolicyActions, which is also its index in a rule row's
// picker, because makeRuleRow() fills the picker in that order. The two orders must stay the same.
int ruleActionIndex(AppCapturePolicyAction action) {
    return int(std::find(allAppCapturePolicyActions.begin(), allAppCapturePolicyActions.end(), action) -
               allAppCapturePolicyActions.begin());
}

}  // namespace

// All rows are built once and stay for the life of the page; later changes only fill, show or hide
// them. The order matters: the widgets come first, then the connections to the model, then the
// style sheets, the rules and the first refresh(), which touches nearly every control made above.
// lastUnlocked_ starts from the vault's real state, so that handleUnlockChange() reacts only to a
// change from it.
PrivacySettingsView::PrivacySettingsView(AppModel& model, const Theme& theme, QWidget* parent)
    : QWidget(parent), model_(&model), theme_(theme), lastUnlocked_(model.vaultLock().isUnlocked()) {
    setObjectName(QStringLiteral("PrivacySettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    auto* group = new SettingsGroup(QStringLiteral("Privacy"), theme, this);
    column->addWidget(group);

    modeButton_ = new QPushButton(this);
    modeButton_->setObjectName(QStringLiteral("SwitchSecurityModeButton"));
    kavraCursor(modeButton_);
    connect(modeButton_, &QPushButton::clicked, this, &PrivacySettingsView::toggleSecurityMode);
    // The subtitle is a template here; refresh() replaces it with the name of the current mode
    // before the constructor ends.
    modeRow_ =
        new SettingsRow(QStringLiteral("Security Mode"), QStringLiteral("Current: %@"), theme, modeButton_, group);
    group->addRow(modeRow_);
    group->addRow(new SettingsDivider(theme, group));
    auto* hint = new QWidget(group);
    auto* hintLine = new QHBoxLayout(hint);
    hintLine->setContentsMargins(16, 16, 16, 16);
    modeHint_ = plainTextLabel(hint);
    modeHint_->setObjectName(QStringLiteral("SecurityModeHint"));
    modeHint_->setFont(textFont(TextStyle::caption));
    modeHint_->setWordWrap(true);
    hintLine->addWidget(modeHint_, 1);
    group->addRow(hint);

    idleDivider_ = new SettingsDivider(theme, group);
    group->addRow(idleDivider_);
    idleToggle_ = new SettingsToggle(this);
    idleToggle_->setObjectName(QStringLiteral("IdleTimeoutToggle"));
    connect(idleToggle_, &SettingsToggle::clicked, this, [this](bool on) {
        if (model_) model_->preferences().setIdleTimeoutEnabled(on);
    });
    idleRow_ = new SettingsRow(QStringLiteral("Auto-Lock"), QStringLiteral("Require your password after inactivity."),
                               theme, idleToggle_, group);
    group->addRow(idleRow_);
    idleMinutesDivider_ = new SettingsDivider(theme, group);
    group->addRow(idleMinutesDivider_);
    idleMinutesPicker_ = makeSettingsPicker(QStringLiteral("IdleTimeoutPicker"), 100, this);
    for (int minutes : idleLockMinuteChoices) idleMinutesPicker_->addItem(minutesLabel(minutes), minutes);
    // activated is emitted for a user's choice and not for setCurrentIndex(), so refresh() can set
    // the picker without writing the value back. The minutes travel as item data, which keeps the
    // handler independent of the label and its translation.
    connect(idleMinutesPicker_, &QComboBox::activated, this, [this](int index) {
        if (model_ && index >= 0)
            model_->preferences().setIdleTimeoutMinutes(idleMinutesPicker_->itemData(index).toInt());
    });
    idleMinutesRow_ = new SettingsRow(QStringLiteral("Lock After"),
                                      QStringLiteral("Minutes of inactivity before requiring re-authentication."),
                                      theme, idleMinutesPicker_, group);
    group->addRow(idleMinutesRow_);

    group->addRow(new SettingsDivider(theme, group));
    QStringList keys, labels;
    // Keys and labels are appended in the order of allSensitiveContentHandlings, because the click
    // handler below uses the segment's index directly as an index into that list.
    for (SensitiveContentHandling handling : allSensitiveContentHandlings) {
        keys << rawValue(handling);
        labels << localized(displayName(handling));
    }
    sensitivePicker_ = new SettingsSegmentedPicker(QStringLiteral("SensitiveModePicker"), keys, labels, 240, this);
    connect(sensitivePicker_, &SettingsSegmentedPicker::clicked, this, [this](int index) {
        if (model_ && index >= 0) model_->preferences().setSensitiveHandling(allSensitiveContentHandlings[index]);
    });
    group->addRow(new SettingsRow(QStringLiteral("Sensitive Data"),
                                  QStringLiteral("Mask or skip sensitive text on capture."), theme, sensitivePicker_,
                                  group));
    group->addRow(new SettingsDivider(theme, group));
    // The two lists are used again for the next picker; without the clearing it would begin with
    // the entries of the one above, and its indexes would no longer match its own choices.
    keys.clear();
    labels.clear();
    for (SensitiveClipboardMarkerHandling handling : allSensitiveClipboardMarkerHandlings) {
        keys << rawValue(handling);
        labels << displayName(handling);
    }
    markerPicker_ =
        new SettingsSegmentedPicker(QStringLiteral("SensitiveMarkerHandlingPicker"), keys, labels, 180, this);
    connect(markerPicker_, &SettingsSegmentedPicker::clicked, this, [this](int index) {
        if (model_ && index >= 0)
            model_->preferences().setSensitiveMarkerHandling(allSensitiveClipboardMarkerHandlings[index]);
    });
    group->addRow(
        new SettingsRow(QStringLiteral("Sensitive Clipboard Marker"),
                        QStringLiteral("When an app marks clipboard content as sensitive, keep it or ignore it."),
                        theme, markerPicker_, group));
    group->addRow(new SettingsDivider(theme, group));
    revealLockToggle_ = new SettingsToggle(this);
    revealLockToggle_->setObjectName(QStringLiteral("SensitiveRevealLockToggle"));
    connect(revealLockToggle_, &SettingsToggle::clicked, this, [this](bool on) {
        if (model_) model_->preferences().setSensitiveRevealRequiresAuth(on);
    });
    group->addRow(
        new SettingsRow(QStringLiteral("Lock Sensitive Content"),
                        QStringLiteral("Require your password before sensitive clips can be viewed or copied."), theme,
                        revealLockToggle_, group));
    revealDivider_ = new SettingsDivider(theme, group);
    group->addRow(revealDivider_);
    revealButton_ = new QPushButton(this);
    revealButton_->setObjectName(QStringLiteral("SensitiveRevealUnlockButton"));
    kavraCursor(revealButton_);
    // One button serves both directions. The handler asks the preferences at the moment of the
    // click, so it does not depend on the text the button happens to show.
    connect(revealButton_, &QPushButton::clicked, this, [this] {
        if (!model_) return;
        if (model_->preferences().sensitiveRevealUnlocked())
            model_->relockSensitiveContentAccess();
        else
            model_->unlockSensitiveContentAccess();
    });
    revealRow_ = new SettingsRow(QStringLiteral("Sensitive Content Access"),
                                 QStringLiteral("Sensitive clips are locked."), theme, revealButton_, group);
    group->addRow(revealRow_);

    group->addRow(new SettingsDivider(theme, group));
    group->addRow(makeRuleEditor(theme));
    group->addRow(new SettingsDivider(theme, group));
    retentionPicker_ = makeSettingsPicker(QStringLiteral("HistoryRetentionPicker"), 160, this);
    for (HistoryRetentionPolicy policy : allHistoryRetentionPolicies)
        retentionPicker_->addItem(displayName(policy), rawValue(policy));
    connect(retentionPicker_, &QComboBox::activated, this, [this](int index) {
        // A stricter policy only opens a question here, so the refresh() that follows puts the
        // picker back on the old policy while the question is open. The new one appears once it is
        // confirmed and the preference has changed.
        if (index >= 0 && index < int(allHistoryRetentionPolicies.size()))
            requestRetentionPolicyChange(allHistoryRetentionPolicies[index]);
        refresh();  // the picker always shows the model's policy
    });
    group->addRow(new SettingsRow(QStringLiteral("History Retention"),
                                  QStringLiteral("Keep clipboard history for a rolling time window."), theme,
                                  retentionPicker_, group));

    // refresh() reads all its values anew from the model, so one slot can serve all these signals
    // and the order in which they arrive does not matter.
    for (auto signal : {&StorageState::isMigratingChanged, &StorageState::showModePickerChanged})
        connect(&model.storageState(), signal, this, &PrivacySettingsView::refresh);
    for (auto signal : {&VaultLock::isUnlockedChanged, &VaultLock::needsSetupChanged})
        connect(&model.vaultLock(), signal, this, &PrivacySettingsView::refresh);
    for (auto signal :
         {&AppPreferences::idleTimeoutEnabledChanged, &AppPreferences::idleTimeoutMinutesChanged,
          &AppPreferences::sensitiveHandlingChanged, &AppPreferences::sensitiveMarkerHandlingChanged,
          &AppPreferences::sensitiveRevealRequiresAuthChanged, &AppPreferences::sensitiveRevealUnlockedChanged,
          &AppPreferences::historyRetentionPolicyChanged})
        connect(&model.preferences(), signal, this, &PrivacySettingsView::refresh);
    // The same signal is also connected to refresh() above: that one updates the controls, this
    // one loads or empties the menu of recent applications.
    connect(&model.vaultLock(), &VaultLock::isUnlockedChanged, this, &PrivacySettingsView::handleUnlockChange);
    // A switch of storage mode unlocks the new history before its clips have
    // moved in: the applications are read again once they have.
    connect(&model.storageState(), &StorageState::isMigratingChanged, this, [this] {
        if (model_ && !model_->storageState().isMigrating() && model_->vaultLock().isUnlocked())
            refreshAppPolicySuggestions();
    });
    connect(&model.captureControl(), &CaptureControl::appCapturePoliciesChanged, this,
            &PrivacySettingsView::updateRules);
    // The style sheet of the rule list is set before any row exists, so rows find it in place when
    // they are made.
    restyle(theme);
    // Rows of a long list would be restyled again and again while the page
    // installs its theme: they are made once the page is built.
    if (model.captureControl().appCapturePolicies().isEmpty())
        updateRules();
    else
        scheduleRuleUpdate();
    // Until this call the pickers and toggles do not show the model's values, and the rows that
    // depend on the mode are not yet hidden.
    refresh();
}

PrivacySettingsView::~PrivacySettingsView() {
    // The observer's callback holds a plain `this`, so it must be removed before the page is gone.
    setAnswersTestRetentionPrompt(false);
    ++suggestionsGeneration_;
}

// Switches the observer for the test notification on or off. A call that asks for the present
// state returns at once, so a second `true` cannot register another observer and lose the token of
// the first. The notification takes the same path as the picker, including the question before a
// stricter policy.
void PrivacySettingsView::setAnswersTestRetentionPrompt(bool answers) {
    if (answers == bool(retentionPromptObserver_)) return;
    if (answers) {
        retentionPromptObserver_ = NotificationCenter::shared().addObserver(
            uiTestPromptRetention3DaysNotification,
            [this] { requestRetentionPolicyChange(HistoryRetentionPolicy::days3); });
    } else {
        NotificationCenter::shared().removeObserver(retentionPromptObserver_);
        // The emptied token is what marks the observer as removed; a later call with `true` can
        // then register again.
        retentionPromptObserver_ = {};
    }
}

// Builds the form for adding a rule and the empty container below it. The rows are made later by
// updateRules(), which places them in ruleLayout_. The button gets its text and enabled state from
// updateRuleForm(), so that call has to follow the creation of both the ID field and the button.
QWidget* PrivacySettingsView::makeRuleEditor(const Theme& theme) {
    auto* editor = new QWidget(this);
    editor->setObjectName(QStringLiteral("AppCapturePolicyEditor"));
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    rulesTitle_ = plainTextLabel(editor, localized(QStringLiteral("Per-App Capture Rules")));
    rulesTitle_->setFont(systemFont(13, QFont::DemiBold));
    header->addWidget(rulesTitle_);
    header->addStretch(1);
    auto* refreshButton = new QPushButton(localized(QStringLiteral("Refresh")), editor);
    refreshButton->setObjectName(QStringLiteral("AppPolicyRefreshButton"));
    refreshButton->setFlat(true);
    kavraCursor(refreshButton);
    connect(refreshButton, &QPushButton::clicked, this, &PrivacySettingsView::refreshAppPolicySuggestions);
    header->addWidget(refreshButton);
    column->addLayout(header);

    recentApps_ = new QToolButton(editor);
    recentApps_->setObjectName(QStringLiteral("AppPolicyRecentAppsMenu"));
    recentApps_->setText(localized(QStringLiteral("Add from Recent Apps")));
    recentApps_->setPopupMode(QToolButton::InstantPopup);
    // The menu belongs to the button and stays for good; applySuggestions() only replaces its
    // entries. The button is hidden until there is at least one.
    recentApps_->setMenu(new QMenu(recentApps_));
    recentApps_->hide();
    kavraCursor(recentApps_);
    column->addWidget(recentApps_, 0, Qt::AlignLeft);

    bundleIdField_ = new QLineEdit(editor);
    bundleIdField_->setObjectName(QStringLiteral("AppPolicyBundleIdField"));
    bundleIdField_->setPlaceholderText(localized(QStringLiteral("App ID (e.g. org.gnome.TextEditor)")));
    connect(bundleIdField_, &QLineEdit::textChanged, this, &PrivacySettingsView::updateRuleForm);
    // Return in the ID field does the same as the button. On a blank field it does nothing, since
    // the slot checks the ID itself and not the button's enabled state.
    connect(bundleIdField_, &QLineEdit::returnPressed, this, &PrivacySettingsView::addOrUpdateAppCapturePolicyRule);
    column->addWidget(bundleIdField_);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    appNameField_ = new QLineEdit(editor);
    appNameField_->setObjectName(QStringLiteral("AppPolicyAppNameField"));
    appNameField_->setPlaceholderText(localized(QStringLiteral("App Name (optional)")));
    nameLine->addWidget(appNameField_, 1);
    actionPicker_ = makeSettingsPicker(QStringLiteral("AppPolicyActionPicker"), 150, editor);
    // The actions go in by the order of allAppCapturePolicyActions, which
    // addOrUpdateAppCapturePolicyRule() indexes with the picker's current position.
    for (AppCapturePolicyAction action : allAppCapturePolicyActions)
        actionPicker_->addItem(displayName(action), rawValue(action));
    nameLine->addWidget(actionPicker_);
    column->addLayout(nameLine);
    auto* addLine = new QHBoxLayout;
    addButton_ = new QPushButton(editor);
    addButton_->setObjectName(QStringLiteral("AppPolicyAddButton"));
    kavraCursor(addButton_);
    connect(addButton_, &QPushButton::clicked, this, &PrivacySettingsView::addOrUpdateAppCapturePolicyRule);
    addLine->addWidget(addButton_);
    addLine->addStretch(1);
    column->addLayout(addLine);

    ruleList_ = new QWidget(editor);
    ruleList_->setObjectName(QStringLiteral("AppPolicyRuleList"));
    ruleLayout_ = new QVBoxLayout(ruleList_);
    ruleLayout_->setContentsMargins(0, 0, 0, 0);
    ruleLayout_->setSpacing(8);
    column->addWidget(ruleList_);
    (void)theme;
    updateRuleForm();
    return editor;
}

// Makes the widgets for one rule but does not place them: the frame is a child of the list, and
// updateRules() inserts it at its index. The returned record keeps a copy of the rule, against
// which the next pass compares the model's rule to decide whether the row can stay.
PrivacySettingsView::RuleRow PrivacySettingsView::makeRuleRow(const AppCapturePolicyRule& rule) {
    // No style sheet of its own: the list's sheet styles every row, so a row
    // costs no parse and no polish of its own.
    auto* row = new QFrame(ruleList_);
    row->setObjectName(QStringLiteral("AppPolicyRule_") + rule.bundleId);
    row->setProperty("bundleId", rule.bundleId);
    // The list's style sheet selects its rows by this property, because their object names differ
    // with each ID.
    row->setProperty("appPolicyRule", true);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A rule whose name is missing or empty shows its ID as the title and has no second line. With
    // a name, the name is the title and the ID stands below it.
    const bool named = rule.appName && !rule.appName->isEmpty();
    auto* title = plainTextLabel(row, named ? *rule.appName : rule.bundleId);
    title->setObjectName(QStringLiteral("AppPolicyRuleTitle"));
    title->setFont(systemFont(12, QFont::Medium));
    texts->addWidget(title);
    if (named) {
        auto* id = plainTextLabel(row, rule.bundleId);
        id->setObjectName(QStringLiteral("AppPolicyRuleBundleId"));
        id->setFont(textFont(TextStyle::caption));
        texts->addWidget(id);
    }
    line->addLayout(texts, 1);
    auto* action = makeSettingsPicker(QStringLiteral("AppPolicyRuleAction_") + rule.bundleId, 150, row);
    for (AppCapturePolicyAction choice : allAppCapturePolicyActions)
        action->addItem(displayName(choice), rawValue(choice));
    action->setCurrentIndex(ruleActionIndex(rule.action));
    // A row is replaced when its name changes, so the captured name stays current.
    connect(action, &QComboBox::activated, this, [this, id = rule.bundleId, name = rule.appName](int index) {
        if (model_ && index >= 0)
            model_->captureControl().upsertAppCapturePolicy(id, name, allAppCapturePolicyActions[index]);
    });
    line->addWidget(action);
    auto* remove = new QPushButton(localized(QStringLiteral("Remove")), row);
    remove->setObjectName(QStringLiteral("AppPolicyRemove_") + rule.bundleId);
    remove->setProperty("appPolicyRemove", true);
    remove->setFlat(true);
    kavraCursor(remove);
    // The ID is captured by value, so the handler does not refer back to the model's list, which
    // changes with the removal. The row itself is dropped by updateRules() when the list's change
    // signal arrives.
    connect(remove, &QPushButton::clicked, this, [this, id = rule.bundleId] {
        if (model_) model_->captureControl().removeAppCapturePolicy(id);
    });
    line->addWidget(remove);
    return {.frame = row, .action = action, .rule = rule};
}

// Makes at most ruleRowsPerPass new rows in a call and schedules another call while some are
// missing; rows that are kept cost nothing from that budget. With 120 new rules the passes end
// with 50, 100 and 120 rows. Since rules without a row are skipped for the moment, ruleRows_ may
// have gaps against the model's list but follows its order.
void PrivacySettingsView::updateRules() {
    if (!model_) return;
    // Rows follow the model's list: an unchanged rule keeps its row, an action
    // change is shown in place, a new or renamed rule gets a new row, and the
    // rows of rules that went are dropped; the form above keeps its focus and text.
    const QList<AppCapturePolicyRule>& rules = model_->captureControl().appCapturePolicies();
    // The old rows by ID. A row is taken out of this hash when a rule claims it, so no row can
    // serve two rules, and what remains after the loop belongs to rules that went or were renamed.
    QMultiHash<QString, RuleRow> previous;
    for (const RuleRow& row : ruleRows_) previous.insert(row.rule.bundleId, row);
    std::vector<RuleRow> rows;
    rows.reserve(rules.size());
    int budget = ruleRowsPerPass;
    for (const AppCapturePolicyRule& rule : rules) {
        const auto kept = previous.find(rule.bundleId);
        if (kept != previous.end() && kept->rule.appName == rule.appName) {
            RuleRow row = *kept;
            previous.erase(kept);
            if (row.rule.action != rule.action) {
                // Only the display changes here, so the picker's signals stay silent and nothing
                // is sent back to the model.
                const QSignalBlocker blocker(row.action);
                row.action->setCurrentIndex(ruleActionIndex(rule.action));
            }
            row.rule = rule;
            rows.push_back(row);
        } else if (budget > 0) {
            // When the budget is used up, the rule gets no row in this pass. For a renamed rule
            // this means that its old row goes now and its new one follows in a later pass.
            --budget;
            rows.push_back(makeRuleRow(rule));
        }
    }
    for (const RuleRow& gone : std::as_const(previous)) {
        // The frame leaves the layout and is hidden at once, because deleteLater() keeps it alive
        // until control returns to the event loop, and it would otherwise hold its place among the
        // rows.
        ruleLayout_->removeWidget(gone.frame);
        gone.frame->hide();
        gone.frame->deleteLater();  // it may be the sender of this change
    }
    ruleRows_ = std::move(rows);

    // The empty text shares the layout with the rows. It has to be out of it before the placing
    // loop below, where the position in the layout must equal the index of the row.
    if (rules.isEmpty() && !emptyRules_) {
        emptyRules_ = plainTextLabel(ruleList_, localized(QStringLiteral("No app rules configured.")));
        emptyRules_->setObjectName(QStringLiteral("AppPolicyEmptyText"));
        emptyRules_->setFont(textFont(TextStyle::caption));
        ruleLayout_->addWidget(emptyRules_);
    } else if (!rules.isEmpty() && emptyRules_) {
        ruleLayout_->removeWidget(emptyRules_);
        emptyRules_->hide();
        emptyRules_->deleteLater();
        emptyRules_ = nullptr;
    }
    if (ruleRows_.size() < size_t(rules.size())) scheduleRuleUpdate();
    // Only rows out of place move.
    for (int i = 0; i < int(ruleRows_.size()); ++i) {
        QFrame* frame = ruleRows_[size_t(i)].frame;
        const QLayoutItem* item = ruleLayout_->itemAt(i);
        if (item && item->widget() == frame) continue;
        ruleLayout_->removeWidget(frame);
        ruleLayout_->insertWidget(i, frame);
    }
    updateRuleForm();
}

// Merges requests into one pass in a later turn of the event loop. With the page as the timer's
// context, a pending pass is dropped when the page is destroyed.
void PrivacySettingsView::scheduleRuleUpdate() {
    if (ruleUpdateScheduled_) return;
    ruleUpdateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass and not after it, because updateRules() may need to schedule the
        // next one; with the flag still set that request would be lost and a long list would stay
        // incomplete.
        ruleUpdateScheduled_ = false;
        updateRules();
    });
}

// Sets the button from the text of the ID field: "Update Rule" if a rule with the normalized ID
// exists, else "Add Rule". Text made only of spaces counts as empty and disables the button. It
// runs on each edit and after each pass over the rules, since a rule added or removed elsewhere
// can change the answer for the same text.
void PrivacySettingsView::updateRuleForm() {
    if (!model_) return;
    const QString trimmed = bundleIdField_->text().trimmed();
    const QString normalized = trimmed.isEmpty() ? QString() : CaptureControl::normalizeBundleId(trimmed);
    const bool exists = !normalized.isEmpty() &&
                        std::any_of(model_->captureControl().appCapturePolicies().begin(),
                                    model_->captureControl().appCapturePolicies().end(),
                                    [&](const AppCapturePolicyRule& rule) { return rule.bundleId == normalized; });
    addButton_->setText(localized(exists ? QStringLiteral("Update Rule") : QStringLiteral("Add Rule")));
    addButton_->setEnabled(!trimmed.isEmpty());
}

// Sends the form to the model as one insert-or-update, then empties it for the next rule. The new
// or changed row is not made here; it comes through the model's change signal and updateRules().
void PrivacySettingsView::addOrUpdateAppCapturePolicyRule() {
    if (!model_) return;
    const QString id = bundleIdField_->text().trimmed();
    if (id.isEmpty()) return;
    const QString name = appNameField_->text().trimmed();
    // A picker with nothing selected reports -1, which is read as the first action, so the lookup
    // below never gets a negative index.
    const int index = std::max(0, actionPicker_->currentIndex());
    // A blank name is passed as no name at all and not as an empty string.
    model_->captureControl().upsertAppCapturePolicy(id, name.isEmpty() ? std::nullopt : std::optional<QString>(name),
                                                    allAppCapturePolicyActions[index]);
    bundleIdField_->clear();
    appNameField_->clear();
    actionPicker_->setCurrentIndex(0);
    updateRuleForm();
}

// Starts a new load of recent applications and makes all earlier ones void. If loads 4 and 5 are
// both under way, the answer to 4 finds the counter at 5 and is ignored, whichever arrives first.
// While the vault is locked nothing is fetched and the menu is emptied.
void PrivacySettingsView::refreshAppPolicySuggestions() {
    const quint64 generation = ++suggestionsGeneration_;
    if (!model_ || !model_->vaultLock().isUnlocked()) {
        applySuggestions({});
        return;
    }
    model_->fetchAppCapturePolicySuggestions(
        20, [guard = QPointer<PrivacySettingsView>(this), generation](QList<SearchAppSuggestion> found) {
            // The answer may come after the page has gone, so the guard is tested before anything
            // is read through it. The vault is asked again because it may have been locked since
            // the request, and the names must not appear then.
            if (!guard || guard->suggestionsGeneration_ != generation || !guard->model_ ||
                !guard->model_->vaultLock().isUnlocked())
                return;
            guard->applySuggestions(filterAppPolicySuggestions(found));
        });
}

// Replaces the menu's entries with the given list and hides its button when the list is empty.
// Choosing an entry only fills in the form; no rule is stored until the user adds it. Filling in
// the ID also updates the button's text through the field's textChanged signal.
void PrivacySettingsView::applySuggestions(QList<SearchAppSuggestion> suggestions) {
    suggestions_ = std::move(suggestions);
    QMenu* menu = recentApps_->menu();
    menu->clear();
    for (const SearchAppSuggestion& suggestion : suggestions_) {
        // The ID and the name are copied into the handler, so an entry does not depend on
        // suggestions_, which the next call replaces.
        const QString id = suggestion.appBundle.value_or(QString());
        QAction* entry = menu->addAction(literalMnemonics(QStringLiteral("%1 (%2)").arg(suggestion.appName, id)));
        connect(entry, &QAction::triggered, this, [this, id, name = suggestion.appName] {
            bundleIdField_->setText(id);
            appNameField_->setText(name);
        });
    }
    recentApps_->setVisible(!suggestions_.isEmpty());
}

// Acts only when the vault's state differs from the last one seen, so a repeated signal causes no
// second load. Unlocking loads the applications; locking empties the menu at once and leaves none
// of their names behind in it.
void PrivacySettingsView::handleUnlockChange() {
    if (!model_ || model_->vaultLock().isUnlocked() == lastUnlocked_) return;
    lastUnlocked_ = model_->vaultLock().isUnlocked();
    // Needed for the locking branch: applySuggestions() does not touch the counter, so without
    // this a load started before the lock would still count as current if the vault were unlocked
    // again in time.
    ++suggestionsGeneration_;
    if (lastUnlocked_)
        refreshAppPolicySuggestions();
    else
        applySuggestions({});
}

// Asks before it switches to the other mode. The conditions are checked here again, so a click
// does not rely on the button's enabled state being up to date. The target is fixed when the
// question is asked, so the mode that is confirmed is the one named in the text.
void PrivacySettingsView::toggleSecurityMode() {
    if (!model_) return;
    const SecurityMode current = model_->currentMode();
    if (!canChangeSecurityMode(current, model_->storageState().isMigrating(), model_->vaultLock().isUnlocked())) return;
    const SecurityMode target = current == SecurityMode::plain ? SecurityMode::encrypted : SecurityMode::plain;
    confirm(localized(QStringLiteral("Switch Security Mode?")),
            localized(QStringLiteral("Are you sure you want to switch to %@ mode? Your clips will be migrated."),
                      {modeName(target)}),
            localized(QStringLiteral("Switch to %@"), {modeName(target)}), [this, target] {
                // The question does not block, so the model may have gone by the time it is
                // answered.
                if (!model_) return;
                if (target == SecurityMode::plain)
                    model_->switchToPlainMode();
                else
                    model_->switchToEncryptedMode();
            });
}

// Applies a policy that is no stricter than the current one at once, and asks first when it is
// stricter, since older history will then be removed. Asking for the policy already in force does
// nothing, so a repeated request opens no needless question.
void PrivacySettingsView::requestRetentionPolicyChange(HistoryRetentionPolicy policy) {
    if (!model_) return;
    const HistoryRetentionPolicy current = model_->preferences().historyRetentionPolicy();
    if (policy == current) return;
    if (!isStricter(policy, current)) {
        model_->updateHistoryRetentionPolicy(policy);
        return;
    }
    confirm(localized(QStringLiteral("Reduce Retention?")),
            localized(QStringLiteral("Changing retention to %@ will remove older clipboard history during scheduled "
                                     "cleanup."),
                      {displayName(policy)}),
            localized(QStringLiteral("Reduce Retention")), [this, policy] {
                if (model_) model_->updateHistoryRetentionPolicy(policy);
            });
}

// Shows one question at a time and returns at once; onConfirm runs later, and only if the
// destructive button is clicked. Callers must therefore capture what they need by value and check
// the model again in the callback.
void PrivacySettingsView::confirm(const QString& title, const QString& message, const QString& destructive,
                                  std::function<void()> onConfirm) {
    // An earlier question is closed as rejected, which is no click on its confirm button, so its
    // action does not run.
    if (confirmation_) confirmation_->reject();
    auto* box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("SettingsConfirmation"));
    // Without this the box could take markup in the message for rich text.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* confirmButton = box->addButton(destructive, QMessageBox::DestructiveRole);
    confirmButton->setObjectName(QStringLiteral("ConfirmDestructiveButton"));
    QPushButton* cancel = box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ConfirmCancelButton"));
    box->setEscapeButton(cancel);
    // Cancel answers both Return and Escape, so the destructive choice takes a deliberate step.
    box->setDefaultButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [confirmButton, onConfirm](QAbstractButton* clicked) {
        if (clicked == confirmButton && onConfirm) onConfirm();
    });
    // However it closes, the controls show the model's choice again.
    connect(box, &QMessageBox::finished, this, [this] { refresh(); });
    confirmation_ = box;
    box->open();
}

// Copies the model's state into the controls and never the other way. It sets everything each
// time, so it may be called after any change, or after a dismissed question to undo what a control
// shows. Toggles and combo boxes are set with their signals blocked, so that showing a value is
// not taken for a user's choice.
void PrivacySettingsView::refresh() {
    if (!model_) return;
    AppModel& model = *model_;
    const SecurityMode mode = model.currentMode();
    const bool canChange =
        canChangeSecurityMode(mode, model.storageState().isMigrating(), model.vaultLock().isUnlocked());
    modeRow_->setSubtitleText(localized(QStringLiteral("Current: %@"), {modeName(mode)}));
    // The button names the mode it leads to and not the current one: in plain mode it reads
    // "Switch to Encrypted".
    modeButton_->setText(
        localized(QStringLiteral("Switch to %@"),
                  {modeName(mode == SecurityMode::plain ? SecurityMode::encrypted : SecurityMode::plain)}));
    modeButton_->setEnabled(canChange);
    modeHint_->setText(localized(canChange
                                     ? QStringLiteral("Switching modes migrates your clips into the selected mode.")
                                     : QStringLiteral("Unlock and finish any migration before changing modes.")));
    const bool encrypted = mode == SecurityMode::encrypted;
    idleDivider_->setVisible(encrypted);
    idleRow_->setVisible(encrypted);
    {
        const QSignalBlocker blocker(idleToggle_);
        idleToggle_->setChecked(model.preferences().idleTimeoutEnabled());
    }
    // The minutes matter only when the vault can lock and the timeout is on. In encrypted mode
    // with the timeout off, the toggle is visible but this row and its divider are not.
    idleMinutesDivider_->setVisible(encrypted && model.preferences().idleTimeoutEnabled());
    idleMinutesRow_->setVisible(encrypted && model.preferences().idleTimeoutEnabled());
    {
        // A stored value outside the list selects nothing and is never rewritten.
        const QSignalBlocker blocker(idleMinutesPicker_);
        idleMinutesPicker_->setCurrentIndex(
            idleMinutesPicker_->findData(int(model.preferences().idleTimeoutMinutes())));
    }
    // The segment's index is the position of the value in the list, which holds because the
    // constructor built the segments from that same list; the marker picker below works alike.
    sensitivePicker_->setCurrentIndex(
        int(std::find(allSensitiveContentHandlings.begin(), allSensitiveContentHandlings.end(),
                      model.preferences().sensitiveHandling()) -
            allSensitiveContentHandlings.begin()));
    markerPicker_->setCurrentIndex(
        int(std::find(allSensitiveClipboardMarkerHandlings.begin(), allSensitiveClipboardMarkerHandlings.end(),
                      model.preferences().sensitiveMarkerHandling()) -
            allSensitiveClipboardMarkerHandlings.begin()));
    {
        const QSignalBlocker blocker(revealLockToggle_);
        revealLockToggle_->setChecked(model.preferences().sensitiveRevealRequiresAuth());
    }
    // Without the requirement for a password there is nothing to lock or unlock, so the row and
    // its divider go together.
    revealDivider_->setVisible(model.preferences().sensitiveRevealRequiresAuth());
    revealRow_->setVisible(model.preferences().sensitiveRevealRequiresAuth());
    revealRow_->setSubtitle(model.preferences().sensitiveRevealUnlocked()
                                ? QStringLiteral("Sensitive clips are currently unlocked.")
                                : QStringLiteral("Sensitive clips are locked."));
    revealButton_->setText(localized(model.preferences().sensitiveRevealUnlocked() ? QStringLiteral("Lock Now")
                                                                                   : QStringLiteral("Unlock Now")));
    {
        const QSignalBlocker blocker(retentionPicker_);
        // The policy is found by its raw value, which the constructor stored as item data, so the
        // match does not depend on the translated name.
        retentionPicker_->setCurrentIndex(
            retentionPicker_->findData(rawValue(model.preferences().historyRetentionPolicy())));
    }
}

// Loads the applications each time the page appears. hideEvent() voids any load under way, so a
// page shown again cannot count on an earlier request and starts its own.
void PrivacySettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshAppPolicySuggestions();
}

void PrivacySettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ++suggestionsGeneration_;  // a load still running is dropped
}

bool PrivacySettingsView::event(QEvent* event) {
    // The new theme is read from the widget and kept before the sheets are rebuilt from it; the
    // event then goes on to QWidget as usual.
    if (event->type() == ThemeChangeEvent::eventType()) {
        theme_ = themeOf(this);
        restyle(theme_);
    }
    return QWidget::event(event);
}

// Rebuilds the style sheets that carry theme colours. In the sheet for the rows, %4 appears twice,
// for the ID line and for the empty text, and one call to arg() fills both. The ink for Remove is
// worked out against the panel colour, as that is the background of a row.
void PrivacySettingsView::restyle(const Theme& theme) {
    setStyleSheetIfChanged(modeHint_, QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    setStyleSheetIfChanged(rulesTitle_, QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    // One sheet for every rule row: a theme change restyles the rows in place,
    // and setting the same sheet again would restyle them for nothing.
    const QString rowSheet =
        QStringLiteral(
            "QFrame[appPolicyRule=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }"
            "QLabel#AppPolicyRuleTitle { color: %3; border: none; }"
            "QLabel#AppPolicyRuleBundleId { color: %4; border: none; }"
            "QLabel#AppPolicyEmptyText { color: %4; }"
            "QPushButton[appPolicyRemove=\"true\"] { color: %5; border: none; background: transparent; }")
            .arg(cssColor(theme.panel), cssColor(theme.border), cssColor(theme.textPrimary),
                 cssColor(theme.textSecondary), cssColor(readableInk(theme.destructive, theme.panel)));
    setStyleSheetIfChanged(ruleList_, rowSheet);
}

}  // namespace kavra
