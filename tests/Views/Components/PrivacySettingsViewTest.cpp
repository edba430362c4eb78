/*
 * Drives the Privacy section through its widgets, found by object name, and checks both what they
 * show and what they write to the model or the stored defaults. A test makes a model first, then
 * opens the page, acts on a control and lets the event loop settle before it looks. Questions are
 * read through the view's open confirmation, which is null when nothing is being asked.
 * Suggestions and long rule lists arrive over later turns of the event loop, so they are polled
 * for instead of being read at once.
 */
#include "Views/SettingsFixture.h"

#include "Views/Components/PrivacySettingsView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

using namespace std::chrono_literals;

// Adds to the settings fixture the means to rebuild the model within a test, to imitate a user's
// choice in a picker and to answer a confirmation.
class PrivacySettingsTest : public SettingsTest {
protected:
    PrivacySettingsView& open() {
        shownPage(SettingsTab::privacy);
        auto* view = find<PrivacySettingsView>(QStringLiteral("PrivacySettingsView"));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // For controls that must be there: a missing one fails the test under its name, though null is
    // still returned. Tests that expect a control to be absent call find() directly.
    template <typename T = QWidget>
    T* control(const QString& name) {
        T* found = find<T>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The group's rows and dividers as shown, by row title ("-" for a divider).
    QStringList shownRows() {
        auto* group = find<SettingsGroup>(QStringLiteral("SettingsGroup_Privacy"));
        QStringList rows;
        // Direct children only, so the labels and buttons inside a row don't appear as rows of
        // their own.
        for (QWidget* child : group->card()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Asks whether the child would show if the group did, so the result doesn't depend on
            // the window being on screen.
            if (!child->isVisibleTo(group)) continue;
            if (qobject_cast<SettingsDivider*>(child))
                rows << QStringLiteral("-");
            else if (child->objectName().startsWith(QStringLiteral("SettingsRow_")))
                rows << child->objectName().mid(12);
            else
                rows << child->objectName();
        }
        return rows;
    }
    // A fresh model in `mode` (an encrypted one over a new, locked vault), with
    // nothing left of an earlier model's storage.
    void remakeModel(SecurityMode mode) {
        // The page and the model go first and the pool is waited for, so nothing still works on
        // the folders when they are removed.
        coordinator.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        for (SecurityMode each : {SecurityMode::plain, SecurityMode::encrypted})
            QDir(modeFolder(each)).removeRecursively();
        // A new secret store with a new vault on top, so no password from an earlier case remains.
        secrets = std::make_shared<InMemorySecretStore>();
        EncryptionManager::Options options;
        options.creationIterations = 1000;
        options.fallbackBaseDir = legacy.path();
        vault = std::make_shared<EncryptionManager>(secrets, std::make_shared<LinuxBiometricAuthenticator>(), options);
        // The vault has to exist before the model is made for an encrypted model to start locked
        // and not in setup. Plain mode gets none.
        if (mode == SecurityMode::encrypted) createVault();
        SecurityModeManager::set(mode);
        makeModel();
        // A failed assertion leaves only this helper. The calling test goes on.
        ASSERT_EQ(model->currentMode(), mode);
    }
    // Acts as a user's choice: setting the index from code changes the picker but doesn't emit
    // activated(), so that is sent by hand. It also fires when the index was already the current
    // one.
    void choose(QComboBox* picker, int index) {
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    // Presses the confirmation's button with the given object name, then settles so that the box
    // closes and the view takes in the answer.
    void answer(PrivacySettingsView& view, const char* button) {
        QMessageBox* box = view.openConfirmation();
        ASSERT_NE(box, nullptr);
        box->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        settle();
    }
};

TEST_F(PrivacySettingsTest, RowsFollowModeIdleLockAndRevealLock) {
    // The empty third entry stands for the hint's frame, the only part shown without a name.
    const QStringList head{QStringLiteral("Security Mode"), QStringLiteral("-"), QString()};
    const QStringList tail{QStringLiteral("-"), QStringLiteral("Sensitive Data"),
                           QStringLiteral("-"), QStringLiteral("Sensitive Clipboard Marker"),
                           QStringLiteral("-"), QStringLiteral("Lock Sensitive Content")};
    const QStringList rules{QStringLiteral("-"), QStringLiteral("AppCapturePolicyEditor"), QStringLiteral("-"),
                            QStringLiteral("History Retention")};
    const QStringList idle{QStringLiteral("-"), QStringLiteral("Auto-Lock")};
    const QStringList minutes{QStringLiteral("-"), QStringLiteral("Lock After")};
    const QStringList reveal{QStringLiteral("-"), QStringLiteral("Sensitive Content Access")};
    // All eight combinations. With encrypted mode, the idle lock on and the reveal lock off, the
    // rows are the head, Auto-Lock, Lock After, the tail and the rules.
    for (const SecurityMode mode : {SecurityMode::plain, SecurityMode::encrypted}) {
        for (const bool idleOn : {false, true}) {
            for (const bool revealOn : {false, true}) {
                SCOPED_TRACE(testing::Message() << int(mode) << idleOn << revealOn);
                remakeModel(mode);
                model->setIdleTimeoutEnabled(idleOn);
                model->setSensitiveRevealRequiresAuth(revealOn);
                open();
                QStringList expected = head;
                // The idle lock is also switched on in plain mode, where neither of its rows may
                // show. Each optional row comes with the divider above it, so a row hidden without
                // its divider would leave two in a row and fail the comparison.
                if (mode == SecurityMode::encrypted) expected << idle << (idleOn ? minutes : QStringList());
                expected << tail << (revealOn ? reveal : QStringList()) << rules;
                QStringList shown = shownRows();
                shown[2] = QString();  // the hint's frame has no name of its own
                EXPECT_EQ(shown, expected);
            }
        }
    }
}

TEST_F(PrivacySettingsTest, ModeButtonFollowsModeLockAndMigration) {
    // One state of the model and what the button must then show.
    struct Case {
        SecurityMode mode;
        bool unlocked, migrating;
        const char* label;
        bool enabled;
    };
    // In these five cases the button is enabled exactly where the model is unlocked and no
    // migration runs. Either condition failing is enough to disable it.
    for (const Case& c : {Case{SecurityMode::plain, true, false, "Switch to Encrypted", true},
                          Case{SecurityMode::encrypted, true, false, "Switch to Plain", true},
                          Case{SecurityMode::encrypted, false, false, "Switch to Plain", false},
                          Case{SecurityMode::plain, true, true, "Switch to Encrypted", false},
                          Case{SecurityMode::encrypted, true, true, "Switch to Plain", false}}) {
        SCOPED_TRACE(c.label);
        // The rule is checked by itself first, then through the button and the hint, so a failure
        // tells a wrong rule from a view that doesn't follow it.
        EXPECT_EQ(canChangeSecurityMode(c.mode, c.migrating, c.unlocked), c.enabled);
        remakeModel(c.mode);
        // Sets the states directly: no password is entered and no migration really runs.
        model->setUnlocked(c.unlocked);
        model->setMigrating(c.migrating);
        open();
        auto* button = control<QPushButton>(QStringLiteral("SwitchSecurityModeButton"));
        EXPECT_EQ(button->text(), QString::fromLatin1(c.label));
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(control<QLabel>(QStringLiteral("SecurityModeHint"))->text(),
                  c.enabled ? QStringLiteral("Switching modes migrates your clips into the selected mode.")
                            : QStringLiteral("Unlock and finish any migration before changing modes."));
        auto* row = find<SettingsRow>(QStringLiteral("SettingsRow_Security Mode"));
        EXPECT_EQ(row->subtitleLabel()->text(), c.mode == SecurityMode::plain ? QStringLiteral("Current: Plain")
                                                                              : QStringLiteral("Current: Encrypted"));
    }
}

TEST_F(PrivacySettingsTest, SwitchAsksFirstAndCancelChangesNothing) {
    makeOpenPlainModel();
    PrivacySettingsView& view = open();
    control<QPushButton>(QStringLiteral("SwitchSecurityModeButton"))->click();
    QMessageBox* box = view.openConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Switch Security Mode?"));
    EXPECT_EQ(box->text(),
              QStringLiteral("Are you sure you want to switch to Encrypted mode? Your clips will be migrated."));
    // The confirming button names the mode it leads to, so the user sees the outcome on the button
    // itself.
    EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("ConfirmDestructiveButton"))->text(),
              QStringLiteral("Switch to Encrypted"));
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    // Null again once the box is closed, which is how the tests tell that no question is open.
    EXPECT_EQ(view.openConfirmation(), nullptr);
    EXPECT_EQ(model->currentMode(), SecurityMode::plain);
    EXPECT_FALSE(model->isMigrating());
}

TEST_F(PrivacySettingsTest, RetentionAsksOnlyForAStricterWindow) {
    makeOpenPlainModel();
    PrivacySettingsView& view = open();
    auto* picker = control<QComboBox>(QStringLiteral("HistoryRetentionPicker"));
    // The picker lists the policies in the order of this array, so a position in the array is also
    // an index in the picker.
    auto index = [](HistoryRetentionPolicy policy) {
        return int(std::find(allHistoryRetentionPolicies.begin(), allHistoryRetentionPolicies.end(), policy) -
                   allHistoryRetentionPolicies.begin());
    };
    // Choosing the entry already in force still emits activated(), and the view has to ignore it.
    choose(picker, index(HistoryRetentionPolicy::unlimited));
    EXPECT_EQ(view.openConfirmation(), nullptr) << "the same policy does nothing";

    // From unlimited to 30 days is stricter, as older clips would go, so the view must ask before
    // it changes anything.
    choose(picker, index(HistoryRetentionPolicy::days30));
    ASSERT_NE(view.openConfirmation(), nullptr);
    EXPECT_EQ(view.openConfirmation()->windowTitle(), QStringLiteral("Reduce Retention?"));
    EXPECT_TRUE(view.openConfirmation()->text().contains(QStringLiteral("30 days")));
    // While the question is open the picker is already back on the old policy. Cancelling
    // therefore has nothing to undo.
    EXPECT_EQ(picker->currentIndex(), index(HistoryRetentionPolicy::unlimited)) << "still the policy in force";
    answer(view, "ConfirmCancelButton");
    EXPECT_EQ(model->historyRetentionPolicy(), HistoryRetentionPolicy::unlimited);
    EXPECT_EQ(picker->currentIndex(), index(HistoryRetentionPolicy::unlimited));

    // Read before the change, as the next cleanup is reckoned from the moment the policy takes
    // effect.
    const qint64 now = clock->currentTimeMillis();
    choose(picker, index(HistoryRetentionPolicy::days7));
    answer(view, "ConfirmDestructiveButton");
    EXPECT_EQ(model->historyRetentionPolicy(), HistoryRetentionPolicy::days7);
    EXPECT_EQ(picker->currentIndex(), index(HistoryRetentionPolicy::days7));
    const auto next = UserDefaults::standard().doubleValue(AppModel::historyRetentionNextCleanupAtKey);
    ASSERT_TRUE(next.has_value());
    // The clock counts milliseconds and the stored time seconds, an hour ahead. With the clock at
    // 1,000,000 the value is 1000 + 3600 = 4600, give or take a second.
    EXPECT_NEAR(*next, double(now) / 1000.0 + 3600, 1.0);

    // From 7 to 30 days nothing more is removed than before, so no question comes up and the model
    // has the policy straight away.
    choose(picker, index(HistoryRetentionPolicy::days30));
    EXPECT_EQ(view.openConfirmation(), nullptr) << "a longer window applies at once";
    EXPECT_EQ(model->historyRetentionPolicy(), HistoryRetentionPolicy::days30);
    choose(picker, index(HistoryRetentionPolicy::unlimited));
    EXPECT_EQ(model->historyRetentionPolicy(), HistoryRetentionPolicy::unlimited);
    // With unlimited retention there is no next cleanup, so its stored time is removed and not
    // merely left to pass.
    EXPECT_FALSE(UserDefaults::standard().contains(AppModel::historyRetentionNextCleanupAtKey));
}

TEST_F(PrivacySettingsTest, OnlyAnAutomatedRunAnswersTheTestDriversRetentionPrompt) {
    makeOpenPlainModel();
    for (const bool automatedRun : {false, true}) {
        SCOPED_TRACE(automatedRun);
        // Only the flag differs between the two passes. The coordinator is replaced with it, as it
        // takes its environment when it is made, and the new one has to be given the model again.
        SettingsWindowEnvironment given = environment();
        given.automatedRun = automatedRun;
        coordinator = std::make_unique<AppSettingsCoordinator>(given);
        coordinator->setAppModel(model.get());
        PrivacySettingsView& view = open();
        NotificationCenter::shared().post(uiTestPromptRetention3DaysNotification);
        settle();
        // In an ordinary run the notification must have no effect at all, so there is no box to
        // answer.
        if (!automatedRun) {
            EXPECT_EQ(view.openConfirmation(), nullptr);
            continue;
        }
        ASSERT_NE(view.openConfirmation(), nullptr);
        EXPECT_TRUE(view.openConfirmation()->text().contains(QStringLiteral("3 days")));
        // Cancelled, so the check after the loop holds for both passes: the prompt alone changes
        // no policy.
        answer(view, "ConfirmCancelButton");
    }
    EXPECT_EQ(model->historyRetentionPolicy(), HistoryRetentionPolicy::unlimited);
}

TEST_F(PrivacySettingsTest, IdleMinutesOutsideTheListSelectNothing) {
    // Encrypted mode with the idle lock on, as the row with this picker shows only then.
    remakeModel(SecurityMode::encrypted);
    model->setIdleTimeoutEnabled(true);
    model->setIdleTimeoutMinutes(45);
    open();
    auto* picker = control<QComboBox>(QStringLiteral("IdleTimeoutPicker"));
    // 45 is not among the picker's entries, so nothing is selected. The model must still hold 45
    // afterwards: showing the page may not replace the value with a listed one.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(model->idleTimeoutMinutes(), 45);
    // The entry is looked up by its value, 10 minutes, so the test doesn't depend on its position.
    choose(picker, picker->findData(10));
    EXPECT_EQ(UserDefaults::standard().integerValue(AppModel::idleTimeoutMinutesKey), 10);
}

TEST_F(PrivacySettingsTest, RulesAreAddedUpdatedListedAndRemoved) {
    makeOpenPlainModel();
    open();
    auto* id = control<QLineEdit>(QStringLiteral("AppPolicyBundleIdField"));
    auto* name = control<QLineEdit>(QStringLiteral("AppPolicyAppNameField"));
    auto* action = control<QComboBox>(QStringLiteral("AppPolicyActionPicker"));
    auto* add = control<QPushButton>(QStringLiteral("AppPolicyAddButton"));
    EXPECT_NE(find<QLabel>(QStringLiteral("AppPolicyEmptyText")), nullptr);
    // An id of nothing but spaces counts as empty, since ids are trimmed.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        id->setText(blank);
        EXPECT_FALSE(add->isEnabled());
    }

    // The id is trimmed and put in lower case before it is stored, so " Com.Example.App " becomes
    // "com.example.app". The row's object name below carries that form too.
    id->setText(QStringLiteral(" Com.Example.App "));
    name->setText(QStringLiteral("Example"));
    action->setCurrentIndex(1);
    EXPECT_EQ(add->text(), QStringLiteral("Add Rule"));
    add->click();
    settle();
    ASSERT_EQ(model->appCapturePolicies().size(), 1);
    EXPECT_EQ(model->appCapturePolicies()[0], (AppCapturePolicyRule{.bundleId = QStringLiteral("com.example.app"),
                                                                    .appName = QStringLiteral("Example"),
                                                                    .action = AppCapturePolicyAction::sensitive}));
    // A rule that was added leaves the form blank and the action back on its first entry, ready
    // for the next one.
    EXPECT_TRUE(id->text().isEmpty());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(action->currentIndex(), 0);
    auto* row = find<QWidget>(QStringLiteral("AppPolicyRule_com.example.app"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("AppPolicyRuleTitle"))->text(), QStringLiteral("Example"));

    // The same id in another case updates; an empty name clears the stored one.
    id->setText(QStringLiteral("COM.EXAMPLE.APP"));
    // The label is chosen by comparing the typed id in its stored form, so the capitals still find
    // the existing rule.
    EXPECT_EQ(add->text(), QStringLiteral("Update Rule"));
    add->click();
    settle();
    // The name field was blanked after the first rule was added, so this update carries no name
    // and the stored "Example" must go.
    EXPECT_EQ(model->appCapturePolicies()[0].appName, std::nullopt);

    // Entered as app10, then app2, but listed the other way round: the numbers are compared as
    // numbers. By plain characters "app10" would come first, as '1' sorts before '2'.
    for (const char* other : {"app10", "app2"}) {
        id->setText(QString::fromLatin1(other));
        add->click();
    }
    settle();
    QStringList order;
    for (const AppCapturePolicyRule& rule : model->appCapturePolicies()) order << rule.bundleId;
    EXPECT_EQ(order, (QStringList{QStringLiteral("app2"), QStringLiteral("app10"), QStringLiteral("com.example.app")}));

    // A row's own picker writes its rule at once, without the form or its button. The rule keeps
    // its place in the list.
    choose(control<QComboBox>(QStringLiteral("AppPolicyRuleAction_app10")), 1);
    settle();
    EXPECT_EQ(model->appCapturePolicies()[1].bundleId, QStringLiteral("app10"));
    EXPECT_EQ(model->appCapturePolicies()[1].action, AppCapturePolicyAction::sensitive);

    control<QPushButton>(QStringLiteral("AppPolicyRemove_app2"))->click();
    settle();
    EXPECT_EQ(model->appCapturePolicies().size(), 2);
    // The model drops the rule at once, but the row's widget may live a little longer, so its
    // absence is polled for.
    QTRY_VERIFY(find<QWidget>(QStringLiteral("AppPolicyRule_app2")) == nullptr);
}

// The list follows each assignment of the rules: rows in the model's order, an
// unchanged or re-actioned rule keeping its row, a renamed one shown anew.
TEST_F(PrivacySettingsTest, RuleRowsFollowEachChangeOfTheList) {
    using A = AppCapturePolicyAction;
    makeOpenPlainModel();
    // Builds a rule from an id, an optional name and an action, for setting the list as a whole
    // and for comparing.
    const auto rule = [](const char* id, std::optional<QString> name, A action) {
        return AppCapturePolicyRule{.bundleId = QString::fromLatin1(id), .appName = std::move(name), .action = action};
    };
    model->setAppCapturePolicies({rule("a", QStringLiteral("A"), A::ignore), rule("b", std::nullopt, A::ignore),
                                  rule("c", QStringLiteral("C"), A::sensitive)});
    open();
    auto* list = control(QStringLiteral("AppPolicyRuleList"));
    // The rows as shown, top to bottom: "id:title:action".
    const auto shown = [&] {
        // Settles first, so the rows are read after the view has taken in the latest list.
        settle();
        QList<QWidget*> rows;
        // Rows that are hidden are passed over, so one on its way out doesn't count.
        for (QWidget* row : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (row->objectName().startsWith(QStringLiteral("AppPolicyRule_")) && row->isVisible()) rows << row;
        // findChildren() doesn't follow the layout, so a row that was kept and moved could come
        // out in its old place. Sorting by height gives the order a user sees.
        std::sort(rows.begin(), rows.end(), [](QWidget* x, QWidget* y) { return x->y() < y->y(); });
        QStringList lines;
        for (QWidget* row : rows) {
            const QString id = row->property("bundleId").toString();
            // A rule without a name shows its id as the title, as in "b:b:0". The last figure is
            // the action picker's index: 0 for ignore, 1 for sensitive.
            lines << id + QLatin1Char(':') + row->findChild<QLabel*>(QStringLiteral("AppPolicyRuleTitle"))->text() +
                         QLatin1Char(':') +
                         QString::number(
                             row->findChild<QComboBox*>(QStringLiteral("AppPolicyRuleAction_") + id)->currentIndex());
        }
        return lines;
    };
    EXPECT_EQ(shown(), (QStringList{"a:A:0", "b:b:0", "c:C:1"}));
    // Kept to tell later whether the same widget was reused or a new one made.
    QWidget* a = find<QWidget>(QStringLiteral("AppPolicyRule_a"));
    QWidget* b = find<QWidget>(QStringLiteral("AppPolicyRule_b"));
    QWidget* c = find<QWidget>(QStringLiteral("AppPolicyRule_c"));

    // Reordered, one action changed, one renamed, one added.
    model->setAppCapturePolicies({rule("c", QStringLiteral("C"), A::sensitive),
                                  rule("a", QStringLiteral("A"), A::sensitive), rule("d", std::nullopt, A::ignore),
                                  rule("b", QStringLiteral("Bee"), A::ignore)});
    EXPECT_EQ(shown(), (QStringList{"c:C:1", "a:A:1", "d:d:0", "b:Bee:0"}));
    // The row for "a" is the same widget although it moved from first to second and its action
    // changed.
    EXPECT_EQ(find<QWidget>(QStringLiteral("AppPolicyRule_a")), a);
    EXPECT_EQ(find<QWidget>(QStringLiteral("AppPolicyRule_c")), c);
    // The old row for "b" may already be deleted. This only compares pointers and never looks into
    // it.
    QTRY_VERIFY(!list->findChildren<QWidget*>().contains(b));
    EXPECT_EQ(find<QLabel>(QStringLiteral("AppPolicyEmptyText")), nullptr);

    // The row's picker writes the rule it shows now.
    choose(control<QComboBox>(QStringLiteral("AppPolicyRuleAction_a")), 0);
    // The rule was first when its row was made and is second now. The write has to land on "a" and
    // not on the position it once had.
    EXPECT_EQ(model->appCapturePolicies()[1], rule("a", QStringLiteral("A"), A::ignore));
    control<QPushButton>(QStringLiteral("AppPolicyRemove_d"))->click();
    EXPECT_EQ(shown(), (QStringList{"c:C:1", "a:A:0", "b:Bee:0"}));

    // A theme change restyles the rows it keeps.
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        model->setThemeMode(mode);
        settle();
        EXPECT_EQ(find<QWidget>(QStringLiteral("AppPolicyRule_a")), a);
        const QColor panel = (mode == ThemeMode::dark ? Theme::dark() : Theme::light()).panel;
        // A point four pixels from the left edge at half height shows the row's own ground, which
        // must be the new theme's panel colour. Since the row is the same widget, it was restyled
        // and not made again.
        EXPECT_EQ(a->grab().toImage().pixelColor(4, a->height() / 2).rgb(), panel.rgb());
    }

    // An empty list removes all rows and brings back the text for an empty list. The next
    // assignment turns both round again.
    model->setAppCapturePolicies({});
    EXPECT_TRUE(shown().isEmpty());
    QTRY_VERIFY(find<QLabel>(QStringLiteral("AppPolicyEmptyText")) != nullptr);
    model->setAppCapturePolicies({rule("b", std::nullopt, A::sensitive)});
    EXPECT_EQ(shown(), (QStringList{"b:b:1"}));
    QTRY_VERIFY(find<QLabel>(QStringLiteral("AppPolicyEmptyText")) == nullptr);

    // A long list is made over several turns of the event loop, in order.
    QList<AppCapturePolicyRule> many;
    QStringList expected;
    // Counts down from 120, an order that sorting by id wouldn't give, so it shows that the rows
    // follow the list as assigned.
    for (int i = 120; i > 0; --i) {
        // The text behind qPrintable() lives until the end of this statement, and rule() has
        // copied it into a QString by then.
        many << rule(qPrintable(QStringLiteral("app%1").arg(i)), std::nullopt, A::ignore);
        expected << QStringLiteral("app%1:app%1:0").arg(i);
    }
    model->setAppCapturePolicies(many);
    // Each try calls shown() again, which settles the event loop and lets more rows be made. The
    // order is compared only once the count is complete.
    QTRY_COMPARE(shown().size(), expected.size());
    EXPECT_EQ(shown(), expected);
}

TEST_F(PrivacySettingsTest, SuggestionsAreFilteredAndOnlyTheNewestLoadApplies) {
    using S = SearchAppSuggestion;
    const QList<S> raw{S{QStringLiteral("A"), QStringLiteral("org.a")}, S{QStringLiteral("NoId"), std::nullopt},
                       S{QStringLiteral("Blank"), QStringLiteral("  ")},
                       S{QStringLiteral("A again"), QStringLiteral(" ORG.A ")},
                       S{QStringLiteral("B & C"), QStringLiteral("org.b")}};
    // Only the first and the last remain. The missing id and the blank one go, and " ORG.A "
    // matches "org.a" once trimmed and in lower case, so the earlier entry wins.
    EXPECT_EQ(filterAppPolicySuggestions(raw), (QList<S>{raw[0], raw[4]}));

    makeOpenPlainModel();
    {
        // Writing to the store directly needs this permission on the test's thread. The braces end
        // it before the page is opened.
        const AllowStoreCallOnThisThread seeding;
        qint64 at = 1'767'225'600'000;
        for (const auto& [appName, bundle] : {std::pair{"Older", "org.older"}, std::pair{"Tom & Jerry", "org.tj"}})
            model->store()->recordCopy(RecordCopyRequest{.appBundle = QString::fromUtf8(bundle),
                                                         .appName = QString::fromUtf8(appName),
                                                         .text = QStringLiteral("text from ") + appName,
                                                         .createdAt = at += 60'000});
    }
    PrivacySettingsView& view = open();
    QTRY_COMPARE(view.appPolicySuggestions().size(), 2);
    auto* menuButton = control<QToolButton>(QStringLiteral("AppPolicyRecentAppsMenu"));
    EXPECT_TRUE(menuButton->isVisibleTo(coordinator->window()));
    // In a menu a single ampersand marks a shortcut letter, so the label doubles it to show one.
    // The name put into the form below has the single ampersand again.
    const QList<QAction*> entries = menuButton->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Tom && Jerry (org.tj)")) << "most recent first, & literal";
    entries[0]->trigger();
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("AppPolicyBundleIdField"))->text(), QStringLiteral("org.tj"));
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("AppPolicyAppNameField"))->text(), QStringLiteral("Tom & Jerry"));
    EXPECT_TRUE(model->appCapturePolicies().isEmpty()) << "choosing adds nothing";

    // A lock empties them, and a load still running then does not bring them back.
    view.refreshAppPolicySuggestions();
    model->setUnlocked(false);
    settle();
    // That something doesn't arrive can't be polled for, so the late load is given 200 ms to come
    // in before the list is checked.
    QTest::qWait(200);
    EXPECT_TRUE(view.appPolicySuggestions().isEmpty());
    EXPECT_FALSE(menuButton->isVisibleTo(coordinator->window()));
}

// Switching storage modes unlocks the new history before the clips move in;
// once they have, the menu offers their applications.
TEST_F(PrivacySettingsTest, SuggestionsAreReadAgainWhenAMigrationEnds) {
    makeOpenPlainModel();
    PrivacySettingsView& view = open();
    settle();
    // Gives the first load time to end with nothing. What appears later must then come from a
    // second reading.
    QTest::qWait(100);
    EXPECT_TRUE(view.appPolicySuggestions().isEmpty());
    model->setMigrating(true);
    {
        const AllowStoreCallOnThisThread seeding;
        // The copy goes straight into the store while the model counts as migrating, just as clips
        // arrive during a real switch.
        model->store()->recordCopy(RecordCopyRequest{.appBundle = QStringLiteral("org.moved"),
                                                     .appName = QStringLiteral("Moved"),
                                                     .text = QStringLiteral("moved in"),
                                                     .createdAt = 1'767'225'600'000});
    }
    // Only the end of the migration tells the view to read again. The test asks for no refresh
    // itself.
    model->setMigrating(false);
    QTRY_COMPARE(view.appPolicySuggestions().size(), 1);
    EXPECT_TRUE(control<QToolButton>(QStringLiteral("AppPolicyRecentAppsMenu"))->isVisibleTo(coordinator->window()));
}

}  // namespace
}  // namespace kavra::test
