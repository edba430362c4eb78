/*
 * Checks how a typed filter narrows the list of known applications. SetUp stores five of them with
 * falling use times, and names() asks the store for matches and keeps their names in the order
 * given, so the expected lists run from the most recently used down. Words are separated by white
 * space and compared without regard to case.
 */
#include "Services/Storage/SearchFixture.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;

namespace {

class ClipStoreSearchSuggestionsTest : public SearchTest {
protected:
    void SetUp() override {
        const struct {
            const char* bundle;
            const char* name;
            qint64 used;
        } apps[] = {
            {"com.apple.Safari", "Safari", 500},      {"com.apple.TextEdit", "TextEdit", 400},
            {"org.example.text", "Text Tools", 300},  {nullptr, "Name Only", 200},
            {"com.example.quote", "Say \"Hi\"", 100},
        };
        // A null bundle is passed on as no value at all, which the last test expects to get back.
        for (const auto& app : apps)
            access->upsertAppSuggestion(app.bundle ? std::optional(QString::fromUtf8(app.bundle)) : std::nullopt,
                                        QString::fromUtf8(app.name), app.used);
    }

    QStringList names(const QString& filter, int limit = 16) {
        QStringList result;
        for (const SearchAppSuggestion& suggestion : store->fetchSearchAppSuggestions(filter, limit))
            result.append(suggestion.appName);
        return result;
    }
};

// Each word may be found in a different place: for "om ap", Safari matches through "com" and
// "apple" in its bundle. Quotes and "NEAR(" are ordinary characters here, not query syntax.
TEST_F(ClipStoreSearchSuggestionsTest, EveryWordMustOccurInNameOrBundle) {
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"", {"Safari", "TextEdit", "Text Tools", "Name Only", "Say \"Hi\""}},
        {" \t\n", {"Safari", "TextEdit", "Text Tools", "Name Only", "Say \"Hi\""}},
        {"Sa", {"Safari", "Say \"Hi\""}},
        {"saf", {"Safari"}},
        {"SAF", {"Safari"}},
        {"text edi", {"TextEdit"}},
        {"ab x", {}},
        {"om ap", {"Safari", "TextEdit"}},
        {"\"hi\"", {"Say \"Hi\""}},
        {"\"hi", {"Say \"Hi\""}},
        {"NEAR(text", {}},
        {"name only", {"Name Only"}},
        {"org.example", {"Text Tools"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(names(QString::fromUtf8(c.filter)), c.expected);
    }
}

TEST_F(ClipStoreSearchSuggestionsTest, LimitAndMissingBundle) {
    // The limit cuts the list after ordering, so the two latest remain.
    EXPECT_EQ(names(QString(), 2), (QStringList{"Safari", "TextEdit"}));
    EXPECT_TRUE(names(QStringLiteral("saf"), 0).isEmpty());
    const QList<SearchAppSuggestion> nameOnly = store->fetchSearchAppSuggestions(QStringLiteral("name"), 5);
    ASSERT_EQ(nameOnly.size(), 1);
    EXPECT_EQ(nameOnly.first(), (SearchAppSuggestion{QStringLiteral("Name Only"), std::nullopt}));
    EXPECT_EQ(store->fetchSearchAppSuggestions(QStringLiteral("safari"), 5).first().appBundle,
              QStringLiteral("com.apple.Safari"));
}

}  // namespace
