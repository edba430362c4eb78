/*
 * Checks the rules that classify a clipboard type by its name, tell printable text from binary
 * data, and format sizes, dumps and labels. Most of them are static functions, tested without
 * building an entry; only the size text is also read through an object, where extent matters as
 * well as dataSize. The larger tests walk a table and name the failing row in the message. They
 * are independent of each other, but the size test changes the locale of the whole process and has
 * to put it back before it ends.
 */
#include "ViewModels/PasteboardTypeEntry.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocale>

#include <clocale>

namespace kavra {
namespace {

using Category = PasteboardTypeEntry::Category;

// The rows pin both the match and its order. A parameter after text/plain does not matter, letter
// case does, and a name that fits two rules takes the earlier one. The same format can differ by
// spelling: image/jpeg is an image, public.jpeg is binary.
TEST(PasteboardTypeEntry, ClassifiesIdentifiersByTheFirstMatchingRule) {
    const struct {
        const char* typeId;
        Category category;
    } cases[] = {
        {"public.utf8-plain-text", Category::plainText},
        {"public.utf16-plain-text", Category::plainText},
        {"public.plain-text", Category::plainText},
        {"public.rtf", Category::richText},
        {"com.apple.flat-rtfd", Category::richText},
        {"public.html", Category::html},
        {"public.file-url", Category::fileURL},
        {"public.url", Category::url},
        {"public.png", Category::image},
        {"public.tiff", Category::image},
        {"image/webp", Category::image},
        {"public.jpeg", Category::binary},
        {"com.apple.webarchive", Category::binary},
        {"org.chromium.web-custom-data", Category::binary},
        {"NSURLPboardType", Category::binary},
        {"Public.HTML", Category::binary},     // case-sensitive
        {"rtf-and-html", Category::richText},  // rtf is tested before html
        // The X11 names the inspector sees.
        {"text/plain;charset=utf-8", Category::plainText},
        {"text/plain", Category::plainText},
        {"UTF8_STRING", Category::plainText},
        {"STRING", Category::plainText},
        {"TEXT", Category::plainText},
        {"text/rtf", Category::richText},
        {"text/html", Category::html},
        {"HTML", Category::binary},
        {"text/uri-list", Category::fileURL},
        {"x-special/gnome-copied-files", Category::fileURL},
        {"public.url-name", Category::binary},  // only the exact identifier is a URL
        {"image/png", Category::image},
        {"image/tiff", Category::image},
        {"image/jpeg", Category::image},
        {"x-kde-passwordManagerHint", Category::binary},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasteboardTypeEntry::categoryOf(QString::fromLatin1(c.typeId)), c.category) << c.typeId;
}

// A single bad character decides, whatever the length of the text, and the empty string is not
// printable. U+007F and U+0085 count as controls, while U+00A0, just past that range, is allowed.
// U+1FFFF takes two UTF-16 units, so the check has to work on code points.
TEST(PasteboardTypeEntry, PrintableTextHasNoControlOrNoncharacterAnywhere) {
    const struct {
        QString text;
        bool printable;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("plain words"), true},
        {QStringLiteral("tab\tline\nreturn\r"), true},
        {QStringLiteral("漢字とかな"), true},
        {QStringLiteral("a\u0001b"), false},
        {QStringLiteral("a\u0085b"), false},
        {QStringLiteral("a\u007Fb"), false},
        {QStringLiteral("ab\uFFFE"), false},
        {QStringLiteral("\uFDD0ab"), false},
        {QString::fromUcs4(U"a\U0001FFFF"), false},
        {QStringLiteral("nbsp\u00A0ok"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasteboardTypeEntry::isMostlyPrintableText(c.text), c.printable) << c.text.toStdString();
}

TEST(PasteboardTypeEntry, FormatsSizesWithAPointAtTheBoundaries) {
    // The unit is chosen from the byte count before rounding. So 1048575 is still in KB, and
    // 1023.999 rounds to "1024.0 KB"; one byte more gives "1.0 MB".
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 B"},          {1023, "1023 B"},     {1024, "1.0 KB"}, {1536, "1.5 KB"}, {1048575, "1024.0 KB"},
                 {1048576, "1.0 MB"}, {67108864, "64.0 MB"}};
    // A default-constructed QLocale copies the current default, which is put back at the end.
    const QLocale saved;
    const QByteArray savedLcAll = qgetenv("LC_ALL");
    // German writes a decimal comma, so a formatter that followed the locale would give "1,5 KB".
    // The environment, the C library and Qt's default are each a separate source of the locale,
    // hence three settings. If the German locale is not installed, setlocale changes nothing and
    // the other two still apply.
    qputenv("LC_ALL", "de_DE.UTF-8");
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // where the locale is installed
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The checks are EXPECT, not ASSERT: an early return would skip the restoring below and leave
    // later tests in German.
    for (const auto& c : cases) EXPECT_EQ(PasteboardTypeEntry::formattedSize(c.bytes), QLatin1String(c.text));
    PasteboardTypeEntry entry;
    entry.dataSize = 1536;
    EXPECT_EQ(entry.formattedSize(), QStringLiteral("1.5 KB"));
    // One byte over 64 MB. The sign and the limit come from the extent; the exact count is not
    // shown.
    entry.dataSize = 67108865;
    entry.extent = PasteboardTypeEntry::Extent::overSize;
    EXPECT_EQ(entry.formattedSize(), QStringLiteral("> 64.0 MB"));
    std::setlocale(LC_ALL, "C");
    qputenv("LC_ALL", savedLcAll);
    QLocale::setDefault(saved);
}

TEST(PasteboardTypeEntry, DumpsTheFirst512BytesInGroupsOfTwo) {
    QByteArray sixteen;
    // The bytes 41 to 50 in hex are exactly one full line, which ends without a space or a line
    // break.
    for (char c = 0x41; c <= 0x50; ++c) sixteen.append(c);
    EXPECT_EQ(PasteboardTypeEntry::hexDump(sixteen, sixteen.size()),
              QStringLiteral("4142 4344 4546 4748 494A 4B4C 4D4E 4F50"));
    // The 17th byte opens a second line and stands there as half a group.
    QByteArray seventeen = sixteen + QByteArray(1, 0x51);
    EXPECT_EQ(PasteboardTypeEntry::hexDump(seventeen, seventeen.size()),
              QStringLiteral("4142 4344 4546 4748 494A 4B4C 4D4E 4F50\n51"));
    // Where char is signed, the last byte is negative and must still print as FF. The odd byte
    // forms a group of its own.
    EXPECT_EQ(PasteboardTypeEntry::hexDump(QByteArray("\x01\x02\xff", 3), 3), QStringLiteral("0102 FF"));
    EXPECT_EQ(PasteboardTypeEntry::hexDump({}, 0), QString());

    // 512 bytes are 32 lines and so 31 line breaks. The limit itself is not exceeded, so no total
    // is added.
    const QByteArray full(512, '\xab');
    const QString dump512 = PasteboardTypeEntry::hexDump(full, full.size());
    EXPECT_EQ(dump512.count(QLatin1Char('\n')), 31);
    EXPECT_FALSE(dump512.contains(QLatin1String("total")));
    // The 513th byte is not printed; the dump stays the same and gains only the line with the
    // total.
    const QByteArray more(513, '\xab');
    const QString dump513 = PasteboardTypeEntry::hexDump(more, more.size());
    EXPECT_EQ(dump513, dump512 + QStringLiteral("\n... (513 bytes total)"));
}

TEST(PasteboardTypeEntry, DescribesKnownTypesThroughTheirMimeTypeAndNothingElse) {
    EXPECT_FALSE(PasteboardTypeEntry::typeDescription(QStringLiteral("public.html")).isEmpty());
    EXPECT_FALSE(PasteboardTypeEntry::typeDescription(QStringLiteral("public.png")).isEmpty());
    EXPECT_FALSE(PasteboardTypeEntry::typeDescription(QStringLiteral("public.utf8-plain-text")).isEmpty());
    // An identifier that maps to no known type yields an empty description, not its own name.
    EXPECT_TRUE(PasteboardTypeEntry::typeDescription(QStringLiteral("com.example.private-type")).isEmpty());
}

TEST(PasteboardTypeEntry, EveryCategoryHasALabelAndAShippedSymbolName) {
    // The list is written out by hand, so a category added to the enum is tested only once it is
    // added here too.
    for (Category category : {Category::plainText, Category::richText, Category::html, Category::image,
                              Category::fileURL, Category::url, Category::binary}) {
        EXPECT_FALSE(PasteboardTypeEntry::label(category).isEmpty());
        EXPECT_FALSE(PasteboardTypeEntry::iconName(category).isEmpty());
    }
    EXPECT_EQ(PasteboardTypeEntry::label(Category::binary), QStringLiteral("Binary / Other"));
    EXPECT_EQ(PasteboardTypeEntry::iconName(Category::html), QStringLiteral("chevron.left.forwardslash.chevron.right"));
}

}  // namespace
}  // namespace kavra
