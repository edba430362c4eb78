/*
 * Pins how clip content is turned into hashes, preview text, external ids and overlapping text
 * chunks. Expected hashes are mostly rebuilt by hand from a prefix, a NUL, the text and any image
 * bytes. Preview and chunk limits count graphemes rather than UTF-16 units, so expected cuts come
 * from repeated characters or from graphemeBoundaries.
 */
#include "Services/Storage/ContentIdentity.h"

#include "Platform/Graphemes.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>

using namespace kavra;
using namespace kavra::ContentIdentity;

namespace {

QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

}  // namespace

TEST(ContentIdentity, ContentHashIsFixedByteForByte) {
    // The digest is written out in full, so this check does not depend on the sha256 helper used
    // below.
    EXPECT_EQ(hashForContent(QStringLiteral("abc"), std::nullopt, false).toHex(),
              QByteArray("01767a01f0f91d9180ea8e1deeeec080fa36888189b18060f908dc5e7c96373a"));
    // The explicit length keeps the NUL inside the array: 10 bytes of prefix, the NUL and 3 of
    // text make 14. Without it the array would stop at the NUL.
    EXPECT_EQ(hashForContent(QStringLiteral("abc"), std::nullopt, true), sha256(QByteArray("file-exact\0abc", 14)));
    const QByteArray image("\x89PNG\0\x01", 6);
    // Text enters as UTF-8, so é adds the two bytes C3 A9, and the image follows with no
    // separator.
    EXPECT_EQ(hashForContent(QStringLiteral("é"), image, false),
              sha256(QByteArray("content-exact\0", 14) + QByteArray("\xc3\xa9") + image));

    // Text and file references, and different case, are different contents.
    EXPECT_NE(hashForContent(QStringLiteral("abc"), std::nullopt, false),
              hashForContent(QStringLiteral("abc"), std::nullopt, true));
    EXPECT_NE(hashForContent(QStringLiteral("abc"), std::nullopt, false),
              hashForContent(QStringLiteral("ABC"), std::nullopt, false));
    EXPECT_EQ(hashForContent(QString(), std::nullopt, false).size(), 32);
}

TEST(ContentIdentity, LegacyHashesAreOfTheLowerCasedTextInTheirOrder) {
    const std::vector<QByteArray> text = legacyHashesForContent(QStringLiteral("ABC"), std::nullopt, false);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0], sha256(QByteArray("content\0abc", 11)));
    // The bare digest: the well-known SHA-256 of "abc".
    EXPECT_EQ(text[1].toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    const std::vector<QByteArray> file = legacyHashesForContent(QStringLiteral("/Tmp/A"), QByteArray("i"), true);
    // File references have a single older form, with no bare digest, and the image bytes follow
    // the lower-cased path.
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0], sha256(QByteArray("file\0/tmp/ai", 12)));
}

TEST(ContentIdentity, PreviewTextCountsCharactersOfTheTrimmedText) {
    const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one character
    struct Case {
        QString text;
        bool hasImage;
        bool hasFiles;
        std::optional<QString> expected;
    };
    // Text is trimmed, then cut at 500 characters, or at 4000 with files. Blank text gives
    // "(image)" when there is an image, even with files, and nothing when there is neither. The
    // family emoji is 8 units, so 600 of them are 4800 units yet stay whole under the file limit.
    const Case cases[] = {
        {QStringLiteral("  hello\n world \t\n"), false, false, QStringLiteral("hello\n world")},
        {QString::fromUtf16(u"\u3000\u2029x\u00A0\u0085"), false, false, QStringLiteral("x")},
        {QStringLiteral(" \n\t "), false, false, std::nullopt},
        {QStringLiteral(" \n\t "), true, false, QStringLiteral("(image)")},
        {QString(), true, true, QStringLiteral("(image)")},
        {QString(501, QLatin1Char('a')), false, false, QString(500, QLatin1Char('a'))},
        {QString(4001, QLatin1Char('f')), false, true, QString(4000, QLatin1Char('f'))},
        {family.repeated(600), false, false, family.repeated(500)},
        {family.repeated(600), false, true, family.repeated(600)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makePreviewText(c.text, c.hasImage, c.hasFiles), c.expected) << c.text.toStdString();
}

TEST(ContentIdentity, ExternalIdIsTrimmedAndBlankCountsAsAbsent) {
    EXPECT_EQ(normalizedExternalId(std::nullopt), std::nullopt);
    EXPECT_EQ(normalizedExternalId(QStringLiteral(" \t\n ")), std::nullopt);
    EXPECT_EQ(normalizedExternalId(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(normalizedExternalId(QStringLiteral(" Ab-1\n")), QStringLiteral("Ab-1"));
}

TEST(ContentIdentity, ChunksOverlapBy128Characters) {
    struct Case {
        qsizetype length;
        qsizetype chunks;
    };
    // Each window starts 4000 - 128 = 3872 characters after the one before, so two windows reach
    // 3872 + 4000 = 7872 and character 7873 needs a third.
    for (const Case c : {Case{0, 0}, {1, 1}, {4000, 1}, {4001, 2}, {7872, 2}, {7873, 3}, {20000, 6}}) {
        QString text;
        // Cycling through 26 letters makes a misplaced window visible: 3872 % 26 is 24, so the
        // second chunk must begin with 'y'.
        for (qsizetype i = 0; i < c.length; ++i) text.append(QChar(char16_t(u'a' + i % 26)));
        const QStringList chunks = chunkText(text);
        ASSERT_EQ(chunks.size(), c.chunks) << c.length;
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i], text.mid(i * 3872, 4000)) << c.length << " chunk " << i;
        }
    }
    // 4001 characters: the second chunk holds characters 3873 to 4001.
    const QString text = QString(3872, QLatin1Char('x')) + QString(129, QLatin1Char('y'));
    EXPECT_EQ(chunkText(text).at(1), QString(129, QLatin1Char('y')));
    // The second argument caps the count; without it this length gives 6 chunks, as in the table
    // above.
    EXPECT_EQ(chunkText(QString(20000, QLatin1Char('z')), 3).size(), 3);
}

TEST(ContentIdentity, ChunksNeverCutInsideACharacter) {
    // Characters of 1, 2, 5 and 8 UTF-16 units, so that no unit count lines up with a window.
    const QString pieces[] = {QStringLiteral("a"), QString::fromUtf16(u"e\u0301"),
                              QString::fromUtf16(u"\U0001F44D\U0001F3FD"),
                              QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467")};
    QString text;
    for (int i = 0; i < 9000; ++i) text += pieces[(i * 7) % 4];
    ASSERT_EQ(graphemeCount(text), 9000);

    const QStringList chunks = chunkText(text);
    ASSERT_EQ(chunks.size(), 3);
    // Entry n is the UTF-16 offset where character n starts. The third chunk starts at character 2
    // * 3872 = 7744 and holds the remaining 1256.
    const std::vector<qsizetype> boundaries = graphemeBoundaries(text);
    EXPECT_EQ(chunks[0], text.left(boundaries[4000]));
    EXPECT_EQ(chunks[1], text.mid(boundaries[3872], boundaries[7872] - boundaries[3872]));
    EXPECT_EQ(chunks[2], text.mid(boundaries[7744]));
    for (const QString& chunk : chunks) EXPECT_LE(graphemeCount(chunk), 4000);
}

TEST(ContentIdentity, LineBreaksOfTwoUnitsCountAsOneCharacterAtCuts) {
    // CR LF is one character; Latin-1 letters are one unit each.
    const QString crlf = QStringLiteral("\r\n");
    const QString chunked = QString(3999, QChar(0xE9)) + crlf + QString(10, QLatin1Char('b'));
    const QStringList chunks = chunkText(chunked);
    ASSERT_EQ(chunks.size(), 2);
    // 3999 letters and the line break make 4000 characters but 4001 units. The second chunk starts
    // before the break, where unit and character offsets still agree.
    EXPECT_EQ(chunks[0], chunked.left(4001));
    EXPECT_EQ(chunks[1], chunked.mid(3872));

    const QString previewed = QString(499, QLatin1Char('a')) + crlf + QStringLiteral("bcd");
    EXPECT_EQ(makePreviewText(previewed, false, false), previewed.left(501));
    EXPECT_EQ(makePreviewText(QString(600, QChar(0xFF)), false, false), QString(500, QChar(0xFF)));
}
