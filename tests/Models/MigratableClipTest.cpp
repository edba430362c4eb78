/*
 * Checks the JSON form of a clip, with its events and rich types, by encoding known values,
 * decoding text and comparing the two. A helper builds one filled clip; the encoding test uses it
 * as it is, and the exact-survival test swaps some of its fields for extreme values. The other
 * clip tests start from literal JSON. Together they pin which keys may be absent, which wrong
 * values are refused and under what key path, and that output follows the declared key order
 * whatever order was read.
 */
#include "Models/ClipModels.h"

#include <gtest/gtest.h>
#include <QSet>

#include <limits>

using namespace kavra;

namespace {

// The first event fills each optional field and the second leaves them all empty, so a single clip
// shows both written and omitted keys.
MigratableClip fullClip() {
    // The time is 2^53 + 1, the first positive whole number a double cannot hold. Passing it
    // through a double on the way in or out would give 9007199254740992 and fail the comparisons.
    MigratableEvent copy{QString("e-1"),    ClipEventType::copy, 9007199254740993LL,  QString("org.editor"),
                         QString("Editor"), QByteArray("PNG"),   QString("draft.txt")};
    MigratableEvent paste{std::nullopt, ClipEventType::paste, -5,          std::nullopt,
                          std::nullopt, std::nullopt,         std::nullopt};
    // The image bytes need the explicit length 3, because a plain C string would end at the
    // leading zero byte. They encode to AAH/ and the rich type's data to PGI+, so both characters
    // that differ between standard and URL-safe Base64 are covered.
    return MigratableClip{ClipKind::textAndImage,
                          QString("Say \"hi\"\n"),
                          false,
                          true,
                          QString("org.editor"),
                          QString("Editor"),
                          QByteArray("\x00\x01\xff", 3),
                          {copy, paste},
                          {MigratableRichType{1, "public.html", "<b>"}}};
}

// Decoding then encoding again must give the same text.
QByteArray roundTrip(const QByteArray& json) { return MigratableClip::fromJson(json).toJson(); }

}  // namespace

TEST(MigratableClip, EncodesKeysInDeclaredOrSortedOrder) {
    const MigratableClip clip = fullClip();
    const QByteArray declared =
        R"({"kind":2,"text":"Say \"hi\"\n","isFile":false,"isSensitive":true,"appBundle":"org.editor",)"
        R"("appName":"Editor","imageData":"AAH/","events":[{"id":"e-1","type":0,"time":9007199254740993,)"
        R"("appBundle":"org.editor","appName":"Editor","appIconData":"UE5H","windowTitle":"draft.txt"},)"
        R"({"type":1,"time":-5}],"richTypes":[{"itemIndex":1,"typeId":"public.html","data":"PGI+"}]})";
    // Sorting reaches into nested objects, but list elements keep their places: the copy event
    // still comes before the paste event.
    const QByteArray sorted =
        R"({"appBundle":"org.editor","appName":"Editor","events":[{"appBundle":"org.editor","appIconData":"UE5H",)"
        R"("appName":"Editor","id":"e-1","time":9007199254740993,"type":0,"windowTitle":"draft.txt"},)"
        R"({"time":-5,"type":1}],"imageData":"AAH/","isFile":false,"isSensitive":true,"kind":2,)"
        R"("richTypes":[{"data":"PGI+","itemIndex":1,"typeId":"public.html"}],"text":"Say \"hi\"\n"})";
    EXPECT_EQ(clip.toJson(), declared);
    EXPECT_EQ(clip.toJson(JsonKeyOrder::sorted), sorted);
    EXPECT_EQ(roundTrip(declared), declared);
    EXPECT_EQ(roundTrip(sorted), declared);  // readers do not depend on key order
}

TEST(MigratableClip, MissingOrNullKeysTakeTheirDefaults) {
    const QByteArray smallest = R"({"kind":0})";
    // A null counts as a missing key for everything here except kind, which has no default.
    // Unknown keys are skipped even when their value is itself nested.
    const QByteArray allNull =
        R"({"kind":0,"text":null,"isFile":null,"isSensitive":null,"appBundle":null,"appName":null,)"
        R"("imageData":null,"events":null,"richTypes":null,"unknownKey":[1,{"x":2}]})";
    for (const QByteArray& json : {smallest, allNull}) {
        SCOPED_TRACE(json.constData());
        const MigratableClip clip = MigratableClip::fromJson(json);
        EXPECT_EQ(clip.kind, ClipKind::textOnly);
        EXPECT_FALSE(clip.text || clip.appBundle || clip.appName || clip.imageData);
        EXPECT_FALSE(clip.isFile || clip.isSensitive);
        EXPECT_TRUE(clip.events.isEmpty() && clip.richTypes.isEmpty());
        // Absent texts and images leave no key behind, whereas the two flags and the two lists are
        // written even at their defaults.
        EXPECT_EQ(clip.toJson(), R"({"kind":0,"isFile":false,"isSensitive":false,"events":[],"richTypes":[]})");
    }
    // Held by value because the decoded clip is a temporary that ends with this statement; a
    // reference into its list would dangle.
    const MigratableEvent event =
        MigratableClip::fromJson(R"({"kind":0,"events":[{"type":1,"time":7,"id":null,"appBundle":null,)"
                                 R"("appName":null,"appIconData":null,"windowTitle":null}]})")
            .events.at(0);
    EXPECT_EQ(event.type, ClipEventType::paste);
    EXPECT_FALSE(event.id || event.appBundle || event.appName || event.appIconData || event.windowTitle);
    EXPECT_EQ(event.toJson(), R"({"type":1,"time":7})");
}

TEST(MigratableClip, MalformedInputIsADecodeErrorNamingTheKey) {
    struct Case {
        const char* json;
        // Path to the offending value, with list indexes counted from zero. It is empty when the
        // document as a whole is at fault, such as a top-level array, a missing closing brace or
        // no input.
        const char* keyPath;
    };
    // Numbers must be whole and fit their field. 9223372036854775808 is one above the largest
    // qint64, 2147483648 one above the largest int, and 4294967297 would become 1 if cut to 32
    // bits. Base64 must be strict: missing padding, whitespace, text after the padding and the
    // URL-safe alphabet are each refused rather than skipped over.
    const Case cases[] = {
        {R"({})", "kind"},
        {R"({"kind":3})", "kind"},
        {R"({"kind":"0"})", "kind"},
        {R"({"kind":0.5})", "kind"},
        {R"({"kind":null})", "kind"},
        {R"({"kind":0,"isFile":"true"})", "isFile"},
        {R"({"kind":0,"isSensitive":1})", "isSensitive"},
        {R"({"kind":0,"text":5})", "text"},
        {R"({"kind":0,"appName":false})", "appName"},
        {R"({"kind":0,"events":{}})", "events"},
        {R"({"kind":0,"events":[5]})", "events[0]"},
        {R"({"kind":0,"events":[{"type":0}]})", "events[0].time"},
        {R"({"kind":0,"events":[{"time":1}]})", "events[0].type"},
        {R"({"kind":0,"events":[{"type":2,"time":1}]})", "events[0].type"},
        {R"({"kind":0,"events":[{"type":0,"time":1.5}]})", "events[0].time"},
        {R"({"kind":0,"events":[{"type":0,"time":"1"}]})", "events[0].time"},
        {R"({"kind":0,"events":[{"type":0,"time":9223372036854775808}]})", "events[0].time"},
        {R"({"kind":0,"events":[{"type":0,"time":1e300}]})", "events[0].time"},
        {R"({"kind":0,"events":[{"type":0,"time":1},{"type":0,"time":1,"appIconData":"QQ"}]})",
         "events[1].appIconData"},
        {R"({"kind":0,"imageData":"QQ="})", "imageData"},
        {R"({"kind":0,"imageData":"Q Q=="})", "imageData"},
        {R"({"kind":0,"imageData":"QQ==\n"})", "imageData"},
        {R"({"kind":0,"imageData":"QQ==QQ=="})", "imageData"},
        {R"({"kind":0,"imageData":"_-8="})", "imageData"},
        {R"({"kind":0,"imageData":"é==="})", "imageData"},
        {R"({"kind":0,"imageData":[65]})", "imageData"},
        {R"({"kind":0,"richTypes":[{"itemIndex":0,"typeId":"t"}]})", "richTypes[0].data"},
        {R"({"kind":0,"richTypes":[{"itemIndex":0,"typeId":null,"data":""}]})", "richTypes[0].typeId"},
        {R"({"kind":0,"richTypes":[{"itemIndex":"0","typeId":"t","data":""}]})", "richTypes[0].itemIndex"},
        {R"({"kind":0,"richTypes":[{"itemIndex":2147483648,"typeId":"t","data":""}]})", "richTypes[0].itemIndex"},
        {R"({"kind":0,"richTypes":[{"itemIndex":-2147483649,"typeId":"t","data":""}]})", "richTypes[0].itemIndex"},
        {R"({"kind":0,"richTypes":[{"itemIndex":4294967297,"typeId":"t","data":""}]})", "richTypes[0].itemIndex"},
        {R"([{"kind":0}])", ""},
        {R"({"kind":0)", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            MigratableClip::fromJson(QByteArray(c.json));
            // Reached only if decoding did not throw, which is itself the failure. An exception of
            // another type passes the handler below and fails the test too.
            ADD_FAILURE() << "decoded";
        } catch (const RecordDecodeError& error) {
            EXPECT_EQ(error.keyPath(), QString(c.keyPath)) << error.what();
        }
    }
}

TEST(MigratableClip, IntegersBytesAndTextsSurviveExactly) {
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i) allBytes.append(char(i));
    // The last character is half of a surrogate pair. It has no valid UTF-8 form, so it is
    // appended as a QChar, and an encoder that converts the text directly to UTF-8 would lose it.
    const QString awkward = QString::fromUtf8("tab\t nul\x01 quote\" slash\\ / emoji😀 ") + QChar(0xD800);

    MigratableClip clip = fullClip();
    clip.text = awkward;
    clip.imageData = QByteArray("");  // present but empty
    clip.events[0].time = std::numeric_limits<qint64>::max();
    // The smallest qint64 has a magnitude one larger than the greatest, so a parser that reads the
    // digits first and negates afterwards would overflow here.
    clip.events[1].time = std::numeric_limits<qint64>::min();
    clip.events[1].appIconData = allBytes;
    // The first entry has no bytes at all. Its data key must still be written, since the decoder
    // refuses a rich type without one.
    clip.richTypes = {MigratableRichType{std::numeric_limits<int>::max(), "a", QByteArray()},
                      MigratableRichType{std::numeric_limits<int>::min(), "b", allBytes}};

    const QByteArray json = clip.toJson();
    EXPECT_TRUE(json.contains(R"("imageData":"")"));
    // Control characters in the text are escaped and binary data is Base64, so a raw newline could
    // only come from layout between keys.
    EXPECT_FALSE(json.contains('\n'));
    const MigratableClip back = MigratableClip::fromJson(json);
    EXPECT_EQ(back.text, awkward);
    // Asserted first, because the next line dereferences the optional. Empty image data must come
    // back as present, not as absent.
    ASSERT_TRUE(back.imageData.has_value());
    EXPECT_TRUE(back.imageData->isEmpty());
    EXPECT_EQ(back.events[0].time, std::numeric_limits<qint64>::max());
    EXPECT_EQ(back.events[1].time, std::numeric_limits<qint64>::min());
    EXPECT_EQ(back.events[1].appIconData, allBytes);
    EXPECT_EQ(back.richTypes, clip.richTypes);
    EXPECT_EQ(MigratableClip::fromJson(R"({"kind":0,"events":[{"type":0,"time":9007199254740993}]})").events[0].time,
              9007199254740993LL);
}

TEST(MigratableRichType, EqualityAndHashCoverAllFields) {
    const MigratableRichType a{0, "public.html", "<b>"};
    EXPECT_EQ(a, (MigratableRichType{0, "public.html", QByteArray("<b>")}));
    EXPECT_NE(a, (MigratableRichType{1, "public.html", "<b>"}));
    EXPECT_NE(a, (MigratableRichType{0, "public.rtf", "<b>"}));
    EXPECT_NE(a, (MigratableRichType{0, "public.html", "<i>"}));
    // Two equal values built separately must collapse into one entry, which requires equal values
    // to have equal hashes.
    EXPECT_EQ(QSet<MigratableRichType>({a, MigratableRichType{0, "public.html", "<b>"}}).size(), 1);
}
