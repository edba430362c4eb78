#include "ViewModels/AppModelFixture.h"
#include "ViewModels/ResultsTestSupport.h"

#include "Models/JsonCoding.h"
#include "ViewModels/StoreWorkRunners.h"

using namespace kavra;
using namespace kavra::test;

namespace {

QStringList bundleIds(const AppModel& model) {
    QStringList ids;
    for (const AppCapturePolicyRule& rule : model.appCapturePolicies()) ids << rule.bundleId;
    return ids;
}

struct ItemSpec {
    qint64 contentId = 0;
    std::optional<QString> appBundle{};
    std::optional<QString> text{};
    std::optional<QString> recognizedText{};
    bool flagged = false;
    bool hydrated = false;
};

ClipListItem makeItem(const ItemSpec& spec) {
    ClipListItem item;
    item.contentId = spec.contentId;
    item.appBundle = spec.appBundle;
    item.textContent = spec.text;
    item.ocrText = spec.recognizedText;
    item.isSensitive = spec.flagged;
    item.isFullyHydrated = spec.hydrated;
    return item;
}

// A card number that passes the Luhn check.
const QString cardNumber = QStringLiteral("4111 1111 1111 1111");

}  // namespace

TEST_F(AppModelTest, CaptureRulesStayNormalizedUniqueAndSortedAndAreStored) {
    AppModel& model = makeOpenPlainModel();
    model.upsertAppCapturePolicy(QStringLiteral("  Com.Example.App10\n"), QStringLiteral("Ten"),
                                 AppCapturePolicyAction::ignore);
    model.upsertAppCapturePolicy(QStringLiteral("com.example.app2"), std::nullopt, AppCapturePolicyAction::sensitive);
    model.upsertAppCapturePolicy(QStringLiteral("   "), std::nullopt, AppCapturePolicyAction::ignore);
    EXPECT_EQ(bundleIds(model), (QStringList{"com.example.app2", "com.example.app10"}));

    // Replacing keeps the position and takes the new name and action.
    model.upsertAppCapturePolicy(QStringLiteral("COM.EXAMPLE.APP2"), QStringLiteral("Two"),
                                 AppCapturePolicyAction::ignore);
    EXPECT_EQ(bundleIds(model), (QStringList{"com.example.app2", "com.example.app10"}));
    EXPECT_EQ(model.appCapturePolicies().first().appName, QStringLiteral("Two"));
    EXPECT_EQ(model.appCapturePolicyAction(QStringLiteral(" com.example.APP2 ")), AppCapturePolicyAction::ignore);
    EXPECT_TRUE(model.shouldIgnoreClipboard(QStringLiteral("com.example.app10")));
    EXPECT_FALSE(model.shouldTreatClipboardAsSensitive(QStringLiteral("com.example.app10")));
    for (const std::optional<QString>& none :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("   "))})
        EXPECT_EQ(model.appCapturePolicyAction(none), std::nullopt);

    // What is stored loads back as the same list.
    EXPECT_EQ(AppModel::loadAppCapturePolicies(defaults().dataValue(AppModel::appCapturePoliciesKey)),
              model.appCapturePolicies());

    // Removing a rule that does not exist rewrites the list unchanged;
    // removing the last one removes the key.
    model.removeAppCapturePolicy(QStringLiteral("com.example.none"));
    EXPECT_EQ(model.appCapturePolicies().size(), 2);
    model.removeAppCapturePolicy(QStringLiteral("com.example.app2"));
    model.removeAppCapturePolicy(QStringLiteral("Com.Example.App10"));
    EXPECT_TRUE(model.appCapturePolicies().isEmpty());
    EXPECT_TRUE(model.appCapturePolicyIndex().isEmpty());
    EXPECT_FALSE(defaults().dataValue(AppModel::appCapturePoliciesKey));
}

// A whole list set at once (a settings import) ends as upserting its rules one
// by one would: collator ties ("app01" and "app1") keep their first arrival
// order, and a later rule replaces an earlier one in its place.
TEST_F(AppModelTest, NormalizingAListMatchesUpsertingItsRulesInTurn) {
    AppModel& model = makeOpenPlainModel();
    const auto rule = [](const char* bundleId, const char* name, AppCapturePolicyAction action) {
        return AppCapturePolicyRule{
            .bundleId = QString::fromUtf8(bundleId), .appName = QString::fromUtf8(name), .action = action};
    };
    const QList<AppCapturePolicyRule> rules = {
        rule("x.app1", "One", AppCapturePolicyAction::ignore),
        rule("y.app02", "Zero two", AppCapturePolicyAction::ignore),
        rule("x.app01", "Zero one", AppCapturePolicyAction::sensitive),
        rule(" W.App ", "W", AppCapturePolicyAction::ignore),
        rule("y.app2", "Two", AppCapturePolicyAction::sensitive),
        rule("  ", "Blank", AppCapturePolicyAction::ignore),
        rule("X.APP1", "One again", AppCapturePolicyAction::sensitive),
    };
    for (const AppCapturePolicyRule& r : rules) model.upsertAppCapturePolicy(r.bundleId, r.appName, r.action);
    EXPECT_EQ(bundleIds(model), (QStringList{"w.app", "x.app1", "x.app01", "y.app02", "y.app2"}));
    EXPECT_EQ(AppModel::normalizedAppCapturePolicies(rules), model.appCapturePolicies());
}

TEST_F(AppModelTest, StoredRulesLoadMergedAndSortedAndUndecodableDataIsLeftAlone) {
    const QByteArray stored = R"([{"bundleId":"b.app","action":"ignore"},
        {"bundleId":" A.App ","appName":"first","action":"ignore"},
        {"bundleId":"a.app","appName":"second","action":"sensitive"}])";
    const QList<AppCapturePolicyRule> rules = AppModel::loadAppCapturePolicies(stored);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].bundleId, QStringLiteral("a.app"));
    EXPECT_EQ(rules[0].appName, QStringLiteral("second"));
    EXPECT_EQ(rules[0].action, AppCapturePolicyAction::sensitive);

    const QByteArray notRules = R"({"bundleId":"a.app"})";
    defaults().setData(AppModel::appCapturePoliciesKey, notRules);
    AppModel& model = makeOpenPlainModel();
    EXPECT_TRUE(model.appCapturePolicies().isEmpty());
    EXPECT_EQ(defaults().dataValue(AppModel::appCapturePoliciesKey), notRules);
}

TEST_F(AppModelTest, CaptureGateSkipsOnlyTheModelsOwnWrite) {
    struct Case {
        std::int64_t change;
        bool paused;
        bool captured;
        std::optional<std::int64_t> suppressedAfter;
    };
    const Case cases[] = {
        {41, false, false, std::nullopt},  // our own write
        {40, false, true, 41},             // an older change: keep waiting for ours
        {45, false, true, std::nullopt},   // newer: ours was replaced
        {45, true, false, std::nullopt},
        {41, true, false, std::nullopt},  // paused still clears it
    };
    AppModel& model = makeOpenPlainModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        model.setCapturePaused(c.paused);
        model.setLastPasteboardWriteChangeCount(41);
        model.suppressNextClipboardCaptureEvent();
        EXPECT_EQ(model.shouldCaptureClipboard(c.change), c.captured);
        EXPECT_EQ(model.suppressedPasteboardChangeCount(), c.suppressedAfter);
    }
    model.setCapturePaused(false);
    model.setLastPasteboardWriteChangeCount(41);
    model.suppressNextClipboardCaptureEvent();
    EXPECT_FALSE(model.shouldCaptureClipboard(41));
    EXPECT_TRUE(model.shouldCaptureClipboard(42));
    // No change count: the suppression waits.
    model.suppressNextClipboardCaptureEvent();
    EXPECT_TRUE(model.shouldCaptureClipboard(std::nullopt));
    EXPECT_EQ(model.suppressedPasteboardChangeCount(), 41);
    EXPECT_FALSE(model.shouldCaptureClipboard(41));

    // Two writes of ours before the monitor saw the first (the paste queue's
    // Next, pressed quickly): neither is taken for a copy; then the next
    // change is.
    for (const std::int64_t written : {50, 51}) {
        model.setLastPasteboardWriteChangeCount(written);
        model.suppressNextClipboardCaptureEvent();
    }
    EXPECT_FALSE(model.shouldCaptureClipboard(50));
    EXPECT_FALSE(model.shouldCaptureClipboard(51));
    EXPECT_TRUE(model.shouldCaptureClipboard(52));
    EXPECT_FALSE(model.suppressedPasteboardChangeCount());
}

TEST_F(AppModelTest, SensitivityFollowsFlagMarkRuleThenTheDetector) {
    AppModel& model = makeOpenPlainModel();
    model.upsertAppCapturePolicy(QStringLiteral("secret.app"), std::nullopt, AppCapturePolicyAction::sensitive);
    model.upsertAppCapturePolicy(QStringLiteral("ignored.app"), std::nullopt, AppCapturePolicyAction::ignore);
    model.markContentSensitive(20);
    model.markContentSensitive(0);
    EXPECT_EQ(model.explicitlySensitiveContentIds(), QSet<std::int64_t>{20});

    struct Case {
        const char* name;
        ItemSpec item;
        bool sensitive;
    };
    const Case cases[] = {
        {"flag", {.contentId = 10, .text = "hello", .flagged = true}, true},
        {"explicit mark", {.contentId = 20, .text = "hello"}, true},
        {"sensitive rule", {.contentId = 30, .appBundle = " Secret.App", .text = "hi"}, true},
        {"ignore rule goes on", {.contentId = 40, .appBundle = "ignored.app", .text = "hi"}, false},
        {"detector on text", {.contentId = 50, .text = cardNumber}, true},
        {"detector on recognized text", {.contentId = 60, .recognizedText = cardNumber}, true},
        {"nothing", {.contentId = 70}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(model.isSensitiveItem(makeItem(c.item)), c.sensitive) << c.name;

    // A preview without the secret is judged apart from the full text that has it.
    const ClipListItem preview = makeItem({.contentId = 80, .text = "Invoice for March"});
    EXPECT_FALSE(model.isSensitiveItem(preview));
    const ClipListItem full = makeItem(
        {.contentId = 80, .text = QStringLiteral("Invoice for March, paid with ") + cardNumber, .hydrated = true});
    EXPECT_TRUE(model.isSensitiveItem(full));
    EXPECT_FALSE(model.isSensitiveItem(preview));

    // A mark and its removal take effect at once over a cached verdict.
    model.markContentSensitive(80);
    EXPECT_TRUE(model.isSensitiveItem(preview));
    model.removeSensitiveContentMarks({80});
    EXPECT_FALSE(model.isSensitiveItem(preview));

    // The lock only hides what is sensitive, and only while the reveal is required and not lifted.
    EXPECT_FALSE(model.isSensitiveItemLocked(full));
    model.setSensitiveRevealRequiresAuth(true);
    EXPECT_TRUE(model.isSensitiveItemLocked(full));
    EXPECT_FALSE(model.isSensitiveItemLocked(preview));
}

TEST_F(AppModelTest, ExplicitMarksReachTheStoreAndFailuresShowAToast) {
    SecurityModeManager::set(SecurityMode::plain);
    std::shared_ptr<GatedStore> gated;
    AppModel& model = makeModel(optionsWithGatedPlainStore(gated));
    ASSERT_TRUE(gated);

    model.markContentSensitive(5);
    ASSERT_TRUE(pumpUntil([&] { return gated->calls("setContentSensitive") == 1; }));
    gated->failNext("setContentSensitive", ClipStoreError(2, QStringLiteral("disk full")));
    model.markContentSensitive(6);
    ASSERT_TRUE(pumpUntil([&] { return !model.transientErrorMessageText().isEmpty(); }));
    EXPECT_TRUE(model.transientErrorMessageText().startsWith(QStringLiteral("Failed to mark clip sensitive: ")));
    EXPECT_TRUE(model.explicitlySensitiveContentIds().contains(6));

    gated->failNext("setContentSensitive", ClipStoreError(2, QStringLiteral("disk full")));
    model.removeSensitiveContentMark(6);
    ASSERT_TRUE(pumpUntil([&] { return model.transientErrorMessageText().startsWith("Failed to update"); }));
    EXPECT_FALSE(model.explicitlySensitiveContentIds().contains(6));
}
