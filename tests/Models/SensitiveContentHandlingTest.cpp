/*
 * Covers the stored words, ordering, JSON form and display names of the content-handling settings.
 * Raw values are what gets parsed, while display names depend on the current language, so the
 * tests keep the two apart. Capture rules are encoded and decoded as a list in which one bad rule
 * rejects the whole. The display-name test changes the language through a scope object and then
 * through its manager.
 */
#include "Models/DisplayLanguageScope.h"
#include "Models/SensitiveContentHandling.h"

#include <gtest/gtest.h>
#include <QSet>

using namespace kavra;

TEST(SensitiveContentHandling, RawValuesParseExactlyAndCaseSensitively) {
    // Each listed value must survive the trip to text and back, so a value whose word is written
    // but not parsed fails here.
    for (auto value : allSensitiveContentHandlings) EXPECT_EQ(sensitiveContentHandlingFromRaw(rawValue(value)), value);
    for (auto value : allSensitiveClipboardMarkerHandlings)
        EXPECT_EQ(sensitiveClipboardMarkerHandlingFromRaw(rawValue(value)), value);
    for (auto value : allAppCapturePolicyActions) EXPECT_EQ(appCapturePolicyActionFromRaw(rawValue(value)), value);
    for (auto value : allHistoryRetentionPolicies) EXPECT_EQ(historyRetentionPolicyFromRaw(rawValue(value)), value);
    // The loops would still pass if a word changed in both directions at once; this literal fixes
    // the spelling.
    EXPECT_EQ(rawValue(HistoryRetentionPolicy::days30), "days30");

    EXPECT_EQ(sensitiveContentHandlingFromRaw("Mask"), std::nullopt);  // the display word is not a raw value
    EXPECT_EQ(sensitiveClipboardMarkerHandlingFromRaw("Keep"), std::nullopt);
    EXPECT_EQ(appCapturePolicyActionFromRaw("Treat as Sensitive"), std::nullopt);
    EXPECT_EQ(historyRetentionPolicyFromRaw("days 3"), std::nullopt);
    EXPECT_EQ(historyRetentionPolicyFromRaw("3 days"), std::nullopt);
}

TEST(HistoryRetentionPolicy, StricterMeansFewerDays) {
    using P = HistoryRetentionPolicy;
    // Unlimited has no day count. An empty optional compares as less than any number, so comparing
    // the day counts directly would make unlimited the strictest policy; its largest possible rank
    // makes it the least strict instead.
    EXPECT_EQ(days(P::unlimited), std::nullopt);
    EXPECT_EQ(days(P::days7), 7);
    EXPECT_EQ(strictnessRank(P::unlimited), std::numeric_limits<qint64>::max());
    // Row policy stricter than column policy, columns in allHistoryRetentionPolicies order.
    const bool expected[4][4] = {
        {false, false, false, false},  // unlimited
        {true, false, true, true},     // days3
        {true, false, false, true},    // days7
        {true, false, false, false},   // days30
    };
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 4; ++column)
            EXPECT_EQ(isStricter(allHistoryRetentionPolicies[row], allHistoryRetentionPolicies[column]),
                      expected[row][column])
                << row << " vs " << column;
}

TEST(AppCapturePolicyRule, JsonWritesKeysInOrderAndOmitsAbsentName) {
    const AppCapturePolicyRule named{"org.keys", QString("Keys"), AppCapturePolicyAction::sensitive};
    const AppCapturePolicyRule unnamed{"org.chat", std::nullopt, AppCapturePolicyAction::ignore};
    EXPECT_EQ(named.toJson(), R"({"bundleId":"org.keys","appName":"Keys","action":"sensitive"})");
    EXPECT_EQ(named.toJson(JsonKeyOrder::sorted), R"({"action":"sensitive","appName":"Keys","bundleId":"org.keys"})");
    // An absent name leaves out the key instead of writing null, although reading accepts both
    // forms, as the last comparison shows.
    EXPECT_EQ(unnamed.toJson(), R"({"bundleId":"org.chat","action":"ignore"})");

    const QList<AppCapturePolicyRule> rules{named, unnamed};
    EXPECT_EQ(appCapturePolicyRulesFromJson(appCapturePolicyRulesToJson(rules)), rules);
    EXPECT_EQ(appCapturePolicyRulesFromJson(R"([{"bundleId":"org.chat","appName":null,"action":"ignore"}])"),
              QList<AppCapturePolicyRule>{unnamed});
}

TEST(AppCapturePolicyRule, MalformedRulesFailTheWholeList) {
    struct Case {
        const char* json;
        const char* keyPath;
    };
    // Paths start with the rule's index because the document is a list. In the case ending in [1]
    // the first rule is valid, but the call still throws and returns no partial list. A single
    // rule outside a list fails at the root, with an empty path.
    const Case cases[] = {
        {R"([{"appName":"A","action":"ignore"}])", "[0].bundleId"},
        {R"([{"bundleId":7,"action":"ignore"}])", "[0].bundleId"},
        {R"([{"bundleId":"a","action":"Ignore"}])", "[0].action"},
        {R"([{"bundleId":"a","action":"block"}])", "[0].action"},
        {R"([{"bundleId":"a"}])", "[0].action"},
        {R"([{"bundleId":"a","appName":3,"action":"ignore"}])", "[0].appName"},
        {R"([{"bundleId":"a","action":"ignore"},"b"])", "[1]"},
        {R"({"bundleId":"a","action":"ignore"})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            appCapturePolicyRulesFromJson(QByteArray(c.json));
            // Reached only when the malformed text was accepted.
            ADD_FAILURE() << "decoded";
        } catch (const RecordDecodeError& error) {
            EXPECT_EQ(error.keyPath(), QString(c.keyPath)) << error.what();
        }
    }
}

TEST(AppCapturePolicyRule, EqualityCoversTheName) {
    const AppCapturePolicyRule a{"org.keys", QString("Keys"), AppCapturePolicyAction::ignore};
    const AppCapturePolicyRule b{"org.keys", QString("Key Vault"), AppCapturePolicyAction::ignore};
    const AppCapturePolicyRule c{"org.keys", std::nullopt, AppCapturePolicyAction::ignore};
    // The id ignores the name, so two rules can share an id and still be unequal. Comparing ids is
    // no substitute for comparing rules.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(c, (AppCapturePolicyRule{"org.keys", std::nullopt, AppCapturePolicyAction::ignore}));
    // Four insertions leave three entries: only the repeated one is dropped, and the three
    // different names under one bundle id stay apart.
    EXPECT_EQ(QSet<AppCapturePolicyRule>({a, b, c, a}).size(), 3);
}

TEST(SensitiveContentHandling, DisplayNamesFollowTheDisplayLanguage) {
    test::DisplayLanguageScope japanese(AppLanguage::japanese);
    EXPECT_EQ(displayName(AppCapturePolicyAction::sensitive), QString::fromUtf8("機密として扱う"));
    EXPECT_EQ(displayName(SensitiveClipboardMarkerHandling::ignore), QString::fromUtf8("無視"));
    EXPECT_EQ(displayName(HistoryRetentionPolicy::days7), QString::fromUtf8("7日間"));
    // Left to the settings pane to translate.
    EXPECT_EQ(displayName(SensitiveContentHandling::mask), "Mask");

    // Names are looked up at each call, so the switch shows at once in the calls below.
    japanese.manager().setLanguage(AppLanguage::english);
    EXPECT_EQ(displayName(AppCapturePolicyAction::sensitive), "Treat as Sensitive");
    EXPECT_EQ(displayName(HistoryRetentionPolicy::unlimited), "Unlimited");
}
