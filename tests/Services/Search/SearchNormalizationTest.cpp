#include "Services/Search/SearchNormalization.h"

#include <gtest/gtest.h>

using kavra::normalizeForSearch;

TEST(NormalizeForSearch, FollowsIcuRootFullLowerCaseMapping) {
    struct Case { const char16_t* in; const char16_t* out; };
    const Case cases[] = {
        {u"ÀÉÎ", u"àéî"},
        {u"İ", u"i\u0307"},       // full mapping: dotted I becomes i + combining dot
        {u"ΣΑΣ", u"σας"},          // final sigma at the end of a word
        {u"Hello World", u"hello world"},
        {u"ＡＢＣ", u"ａｂｃ"},     // no width folding
        {u"Cafe\u0301", u"cafe\u0301"},  // no normalization form change
        {u"  Keep  ", u"  keep  "},  // no trimming
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeForSearch(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
    }
}
