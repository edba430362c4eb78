// Our writes' private marker type.
#include "Platform/PasteboardSourceMarker.h"

#include <gtest/gtest.h>

namespace kavra {
namespace {

// Two questions are kept apart: isMarker looks at a single type name, while isOwn searches a whole
// list of offered types and also compares the token.
TEST(PasteboardSourceMarkerTest, OurWriteIsKnownByItsMarkerAndNoOtherProcesssIs) {
    const QString token = QStringLiteral("ab12");
    const QString marker = PasteboardSourceMarker::name(token);
    // Spelled out in full, so a change to the prefix or to the token's place shows here.
    EXPECT_EQ(marker, QStringLiteral("app.kavra.ClipboardManager.source.ab12"));
    EXPECT_TRUE(PasteboardSourceMarker::isMarker(marker));
    const struct Case {
        const char* name;
        QStringList types;
        bool own;
    } cases[] = {
        {"ours among data types", {QStringLiteral("text/plain"), marker}, true},
        {"no marker", {QStringLiteral("text/plain"), QStringLiteral("UTF8_STRING")}, false},
        {"another process's", {PasteboardSourceMarker::name(QStringLiteral("cd34"))}, false},
        {"a token that only begins like ours", {PasteboardSourceMarker::name(QStringLiteral("ab123"))}, false},
        // An earlier version's, with a write's count after the token.
        {"a counted one", {marker + QStringLiteral(".7")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The token must match whole. With ab12 as ours, the markers ending in ab123 and ab12.7
        // begin the same way and are still refused, so comparing prefixes would fail.
        EXPECT_EQ(PasteboardSourceMarker::isOwn(c.types, token), c.own);
    }
    // This process's own marker: one name, whatever was written before.
    EXPECT_EQ(PasteboardSourceMarker::name(), PasteboardSourceMarker::name());
    EXPECT_TRUE(PasteboardSourceMarker::isOwn({PasteboardSourceMarker::name()}));
    EXPECT_FALSE(PasteboardSourceMarker::isMarker(QStringLiteral("text/plain")));
}

}  // namespace
}  // namespace kavra
