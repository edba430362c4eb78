// Our writes' private marker type.
#include "Platform/PasteboardSourceMarker.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

TEST(PasteboardSourceMarkerTest, OurWriteIsKnownByItsMarkerAndNoOtherProcesssIs) {
    const QString token = QStringLiteral("ab12");
    const QString marker = PasteboardSourceMarker::forWrite(42, token);
    EXPECT_TRUE(marker.startsWith(QStringLiteral("app.kavra.ClipboardManager.source.")));
    EXPECT_TRUE(PasteboardSourceMarker::isMarker(marker));
    const struct Case {
        const char* name;
        QStringList types;
        std::optional<std::int64_t> own;
    } cases[] = {
        {"ours among data types", {QStringLiteral("text/plain"), marker}, 42},
        {"no marker", {QStringLiteral("text/plain"), QStringLiteral("UTF8_STRING")}, std::nullopt},
        {"another process's", {PasteboardSourceMarker::forWrite(42, QStringLiteral("cd34"))}, std::nullopt},
        {"a token that only begins like ours",
         {PasteboardSourceMarker::forWrite(42, QStringLiteral("ab123"))},
         std::nullopt},
        {"no count", {PasteboardSourceMarker::prefix() + token + u'.'}, std::nullopt},
        {"not a number", {PasteboardSourceMarker::prefix() + token + QStringLiteral(".x1")}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PasteboardSourceMarker::ownWrite(c.types, token), c.own);
    }
    // This process's own token round-trips.
    EXPECT_EQ(PasteboardSourceMarker::ownWrite({PasteboardSourceMarker::forWrite(7)}), 7);
    EXPECT_FALSE(PasteboardSourceMarker::isMarker(QStringLiteral("text/plain")));
}

}  // namespace
}  // namespace kavra
