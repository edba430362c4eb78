/*
 * Tests the object that holds the capture pause and the capture rules per app, first alone and
 * then through the app model that exposes it. A change made on the control is stored in the
 * defaults, announced by a signal and used by the model's capture decisions. The tests check all
 * three, including that a listener asking from inside the signal already gets the new answer.
 */
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/CaptureControl.h"

#include <QStringList>

using namespace kavra;
using namespace kavra::test;

namespace {

class CaptureControlTest : public AppModelTest {};

TEST_F(CaptureControlTest, PauseAndRulesAreStoredAndASecondControlLoadsThem) {
    CaptureControl control;
    control.load();
    EXPECT_FALSE(control.isCapturePaused());
    EXPECT_TRUE(control.appCapturePolicies().isEmpty());

    int pauses = 0;
    QObject::connect(&control, &CaptureControl::isCapturePausedChanged, [&] { ++pauses; });
    control.setCapturePaused(true);
    control.setCapturePaused(true);  // the same value is announced again
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(defaults().boolValue(AppPreferenceKeys::capturePaused), true);

    // Ids are trimmed and lower-cased before they are stored, so " Org.B " becomes "org.b". The
    // blank id two calls down trims to nothing and adds no rule.
    control.upsertAppCapturePolicy(QStringLiteral(" Org.B "), QStringLiteral("B"), AppCapturePolicyAction::ignore);
    control.upsertAppCapturePolicy(QStringLiteral("org.a"), std::nullopt, AppCapturePolicyAction::sensitive);
    control.upsertAppCapturePolicy(QStringLiteral("   "), std::nullopt, AppCapturePolicyAction::ignore);

    CaptureControl reloaded;
    reloaded.load();
    EXPECT_TRUE(reloaded.isCapturePaused());
    // The second control shares nothing with the first but the defaults, so equal lists show that
    // the rules survive storing and loading.
    EXPECT_EQ(reloaded.appCapturePolicies(), control.appCapturePolicies());
    QStringList ids;
    for (const AppCapturePolicyRule& rule : reloaded.appCapturePolicies()) ids << rule.bundleId;
    // org.b was added first, yet org.a comes first: the list is ordered, not kept in order of
    // insertion.
    EXPECT_EQ(ids, (QStringList{"org.a", "org.b"}));
    EXPECT_EQ(reloaded.appCapturePolicyAction(QStringLiteral("ORG.B")), AppCapturePolicyAction::ignore);
    EXPECT_EQ(reloaded.appCapturePolicyIndex().size(), 2);

    // An empty list removes the key.
    control.clearAppCapturePolicies();
    EXPECT_FALSE(defaults().dataValue(AppPreferenceKeys::appCapturePolicies));
    EXPECT_TRUE(control.appCapturePolicyIndex().isEmpty());
}

TEST_F(CaptureControlTest, ARuleChangeIsAnnouncedOnlyOnceTheRuleApplies) {
    // The preview's sensitive gate asks for the rule from the signal itself.
    AppModel& model = makeOpenPlainModel();
    CaptureControl& control = model.captureControl();
    QList<std::optional<AppCapturePolicyAction>> seen;
    QList<bool> sensitiveSeen;
    QObject::connect(&control, &CaptureControl::appCapturePoliciesChanged, [&] {
        // Both questions are asked during the emission. If the signal went out before the rule
        // could be looked up, the old answers would be recorded here.
        seen << control.appCapturePolicyAction(QStringLiteral("org.vault"));
        sensitiveSeen << model.shouldTreatClipboardAsSensitive(QStringLiteral("org.vault"));
    });

    control.upsertAppCapturePolicy(QStringLiteral("org.vault"), std::nullopt, AppCapturePolicyAction::sensitive);
    ASSERT_FALSE(seen.isEmpty());
    // Only the last answer is checked, so the test does not fix how many times a change is
    // announced.
    EXPECT_EQ(seen.last(), AppCapturePolicyAction::sensitive);
    EXPECT_TRUE(sensitiveSeen.last());

    // Removal normalizes the id as well, so the upper-case spelling finds the rule stored as
    // org.vault.
    control.removeAppCapturePolicy(QStringLiteral("ORG.VAULT"));
    EXPECT_EQ(seen.last(), std::nullopt);
    EXPECT_FALSE(sensitiveSeen.last());
}

TEST_F(CaptureControlTest, TheModelsNamesAndItsCaptureGateGoThroughTheControl) {
    AppModel& model = makeOpenPlainModel();
    CaptureControl& control = model.captureControl();
    int pauses = 0;
    int ruleChanges = 0;
    QObject::connect(&control, &CaptureControl::isCapturePausedChanged, [&] { ++pauses; });
    QObject::connect(&control, &CaptureControl::appCapturePoliciesChanged, [&] { ++ruleChanges; });

    // A view pausing on the control stops the gate.
    control.setCapturePaused(true);
    EXPECT_TRUE(model.isCapturePaused());
    EXPECT_FALSE(model.shouldCaptureClipboard(1));
    model.setCapturePaused(false);
    EXPECT_FALSE(control.isCapturePaused());
    EXPECT_TRUE(model.shouldCaptureClipboard(2));
    // One change came from the control and one from the model, and both reached the control's
    // signal, so the two share a single pause state.
    EXPECT_EQ(pauses, 2);

    model.upsertAppCapturePolicy(QStringLiteral("org.chat"), std::nullopt, AppCapturePolicyAction::ignore);
    EXPECT_EQ(control.appCapturePolicies(), model.appCapturePolicies());
    EXPECT_TRUE(model.shouldIgnoreClipboard(QStringLiteral("org.chat")));
    EXPECT_GE(ruleChanges, 1);
    EXPECT_EQ(AppModel::normalizeBundleId(QStringLiteral(" A.B ")), CaptureControl::normalizeBundleId("a.b"));
}

}  // namespace
