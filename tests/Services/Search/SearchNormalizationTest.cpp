#include "Services/Search/SearchNormalization.h"

#include <gtest/gtest.h>

#include <unicode/ustring.h>

#include <string>

using kavra::normalizeForSearch;

TEST(NormalizeForSearch, FollowsIcuRootFullLowerCaseMapping) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"ÀÉÎ", u"àéî"},
        {u"İ", u"i\u0307"},  // full mapping: dotted I becomes i + combining dot
        {u"ΣΑΣ", u"σας"},    // final sigma at the end of a word
        {u"Hello World", u"hello world"},
        {u"ＡＢＣ", u"ａｂｃ"},          // no width folding
        {u"Cafe\u0301", u"cafe\u0301"},  // no normalization form change
        {u"  Keep  ", u"  keep  "},      // no trimming
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeForSearch(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
    }
}

namespace {

// ICU's root full lower-case mapping, with no short way for any text.
QString icuLower(const QString& text) {
    std::u16string dest(static_cast<std::size_t>(text.size()) * 3 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_strToLower(reinterpret_cast<UChar*>(dest.data()), static_cast<int32_t>(dest.size()),
                     reinterpret_cast<const UChar*>(text.constData()), static_cast<int32_t>(text.size()), "", &status);
    EXPECT_TRUE(U_SUCCESS(status));
    return QString::fromUtf16(dest.data(), length);
}

}  // namespace

TEST(NormalizeForSearch, Latin1TextsMapAsIcuDoes) {
    // Latin-1 texts take a table instead of ICU: every code point alone and
    // inside text, and texts that leave Latin-1 at their end.
    for (char16_t c = 0; c <= 0xFF; ++c) {
        const QString alone{QChar(c)};
        EXPECT_EQ(normalizeForSearch(alone), icuLower(alone)) << int(c);
        const QString inside = QStringLiteral("Ab") + alone + QStringLiteral("Z\u00C9");
        EXPECT_EQ(normalizeForSearch(inside), icuLower(inside)) << int(c);
    }
    for (const char16_t* text : {u"plain lower text", u"MIXED Case ÄÖÜ ß ÿ µ ×", u"ÉTÉ Σ", u"abc İ", u"ABC\u0100"}) {
        const QString input = QString::fromUtf16(text);
        EXPECT_EQ(normalizeForSearch(input), icuLower(input)) << input.toStdString();
    }
}
