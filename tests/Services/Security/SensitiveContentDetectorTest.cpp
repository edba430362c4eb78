#include "Services/Security/SensitiveContentDetector.h"

#include "Services/Security/SensitiveContentDetail.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <thread>
#include <vector>

using namespace kavra;

namespace {

struct Case {
    const char16_t* text;
    bool sensitive;
    const char16_t* masked;  // nullptr: the text comes back unchanged
};

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString masked = c.masked ? QString::fromUtf16(c.masked) : text;
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SensitiveContentDetector::containsSensitiveData(text), c.sensitive);
        EXPECT_EQ(SensitiveContentDetector::maskSensitiveData(text), masked);
    }
}

}  // namespace

TEST(SensitiveContentDetector, PrivateKeyBlocks) {
    expectCases({
        {u"", false, nullptr},
        {u"a\n-----BEGIN PRIVATE KEY-----\nMIIEvQ\n-----END PRIVATE KEY-----\nb", true,
         u"a\n[REDACTED PRIVATE KEY]\nb"},
        // The kinds of the two markers are matched independently.
        {u"-----BEGIN RSA PRIVATE KEY-----x-----END EC PRIVATE KEY-----", true, u"[REDACTED PRIVATE KEY]"},
        {u"-----BEGIN OPENSSH PRIVATE KEY-----x-----END OPENSSH PRIVATE KEY----- and "
         u"-----BEGIN ENCRYPTED PRIVATE KEY-----\nProc-Type: 4\n-----END DSA PRIVATE KEY-----",
         true, u"[REDACTED PRIVATE KEY] and [REDACTED PRIVATE KEY]"},
        // A block ends at its first closing marker; a second opening marker inside it is part of it.
        {u"-----BEGIN PRIVATE KEY-----a-----BEGIN PRIVATE KEY-----b-----END PRIVATE KEY-----c-----END PRIVATE KEY-----",
         true, u"[REDACTED PRIVATE KEY]c-----END PRIVATE KEY-----"},
        {u"------BEGIN PRIVATE KEY----------END PRIVATE KEY------", true, u"-[REDACTED PRIVATE KEY]-"},
        {u"-----BEGIN PRIVATE KEY-----\nMIIEvQ no end", false, nullptr},
        {u"-----END PRIVATE KEY----- -----BEGIN PRIVATE KEY-----", false, nullptr},
        {u"-----begin private key-----x-----end private key-----", false, nullptr},
        {u"-----BEGIN CERTIFICATE-----x-----END CERTIFICATE-----", false, nullptr},
        {u"-----BEGIN PGP PRIVATE KEY-----x-----END PGP PRIVATE KEY-----", false, nullptr},
    });
}

TEST(SensitiveContentDetector, CredentialKeywords) {
    expectCases({
        {u"Token: abc123 next", true, u"Token=**** next"},
        {u"password:\n  hunter2 rest", true, u"password=**** rest"},
        {u"PWD=/home/user\nSHELL=/bin/sh", true, u"PWD=****\nSHELL=/bin/sh"},
        {u"API_KEY = sk-live-123", true, u"API_KEY=****"},
        {u"access-key=a b api-key:c apikey=d", true, u"access-key=**** b api-key=**** apikey=****"},
        {u"my-password: x", true, u"my-password=****"},
        {u"secret==x", true, u"secret=****"},
        {u"my_password: x", false, nullptr},
        {u"1password: x", false, nullptr},
        {u"api key: x", false, nullptr},
        {u"passwords: x", false, nullptr},
        {u"token:", false, nullptr},
        {u"token is x", false, nullptr},
        // A card number as a value: written together it goes with the value; in blank-separated
        // groups only the first group is the value and the rest is too short to be a card.
        {u"pwd=4111-1111-1111-1111", true, u"pwd=****"},
        {u"pwd=4111 1111 1111 1111", true, u"pwd=**** 1111 1111 1111"},
    });
}

TEST(SensitiveContentDetector, SocialSecurityNumbers) {
    expectCases({
        {u"SSN 123-45-6789.", true, u"SSN ***-**-****."},
        {u"123-45-6789 and 987-65-4321", true, u"***-**-**** and ***-**-****"},
        {u"\u0661\u0662\u0663-\u0664\u0665-\u0666\u0667\u0668\u0669", true, u"***-**-****"},  // Arabic-Indic
        {u"1123-45-6789", false, nullptr},
        {u"123-45-67890", false, nullptr},
        {u"a123-45-6789", false, nullptr},
        {u"123-45-6789_", false, nullptr},
        {u"123 45 6789", false, nullptr},
    });
}

TEST(SensitiveContentDetector, CardNumbers) {
    expectCases({
        {u"4111 1111 1111 1111", true, u"****1111"},
        {u"card 4111  - -1111-1111 --1111 end", true, u"card ****1111 end"},
        {u" 4111-1111-1111-1111-", true, u" ****1111-"},
        {u"x4111111111111111+", true, u"x****1111+"},
        {u"4222222222222", true, u"****2222"},        // 13 digits
        {u"4111111111111111110", true, u"****1110"},  // 19 digits
        {u"0000 0000 0000 0000", true, u"****0000"},  // no known prefix, still a card
        {u"4111 1111 1111 1112", false, nullptr},     // fails Luhn
        {u"5555 5555 5555 4444", true, u"****4444"},  // doubled 5s reach exactly 10
        {u"5555 5555 5555 5555", false, nullptr},     // fails Luhn only when 10 counts as 1
        {u"000000000000", false, nullptr},            // twelve digits
        // A failing run of 17 is not searched for the valid 16 inside it.
        {u"41111111111111111", false, nullptr},
        {u"4111.1111.1111.1111", false, nullptr},
        {u"4111/1111/1111/1111", false, nullptr},
        {u"4111\t1111\t1111\t1111", false, nullptr},
        {u"4111\n1111\n1111\n1111", false, nullptr},
        {u"4111\u00A01111\u00A01111\u00A01111", false, nullptr},
        // Other scripts: Luhn over their digit values, never a known prefix, last four as written.
        {u"\uFF14\uFF11\uFF11\uFF11 \uFF11\uFF11\uFF11\uFF11 \uFF11\uFF11\uFF11\uFF11 \uFF11\uFF11\uFF11\uFF11", true,
         u"****\uFF11\uFF11\uFF11\uFF11"},
        {u"\u0664\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661", true,
         u"****\u0661\u0661\u0661\u0661"},
        // Number characters without a digit value make the run fail: a fraction, a digit
        // with a combining mark, and characters worth ten (which would pass as a 0 otherwise).
        {u"4111111111111111\u00BD", false, nullptr},
        {u"4111111111111111 \u00BD", false, nullptr},
        {u"4111111111111111\u0301", false, nullptr},
        {u"411111111111116\u2469", false, nullptr},
        {u"411111111111116\u5341", false, nullptr},
        {u"4111111111111160", true, u"****1160"},
        // A prefixed mark joins the first digit into a character that is no number character.
        {u"\u06004111111111111111", false, nullptr},
    });
}

TEST(SensitiveContentDetector, LongRunsAreSearchedByWindows) {
    const QString zeros100(100, u'0');
    expectCases({
        {u"00000000000000000000", true, u"****00000"},
        // A run of 25 with a card inside: the known prefix beats every longer window.
        {u"0004111111111111111271828", true, u"000****1111271828"},
        // A 19-digit window with a known prefix wins over the 16-digit numbers it overlaps.
        {u"4111111111111111 5500000000000004", true, u"****1111 ****0004"},
        {u"4000000000633521 5500000000000004", true, u"****15500000000000004"},
    });
    // Windows start no later than the 65th digit: four matches over digits 1 to 76.
    EXPECT_EQ(SensitiveContentDetector::maskSensitiveData(zeros100),
              QStringLiteral("****0000").repeated(4) + QString(24, u'0'));
}

TEST(SensitiveContentDetector, EveryKindInOneText) {
    expectCases({
        {u"key: -----BEGIN PRIVATE KEY-----\npassword=x 123-45-6789\n-----END PRIVATE KEY-----\n"
         u"password = hunter2, ssn 123-45-6789, card 5500 0000 0000 0004.",
         true, u"key: [REDACTED PRIVATE KEY]\npassword=**** ssn ***-**-****, card ****0004."},
    });
}

// A pattern search that runs out of its work budget must count as a finding and
// mask everything, never let the text through as clean.
TEST(SensitiveContentDetector, SearchLimitsFailClosed) {
    // The value the keyword needs never comes; the engine backtracks over every blank.
    const QString text = QStringLiteral("token:") + QString(100000, u' ');
    EXPECT_FALSE(SensitiveContentDetector::containsSensitiveData(text));
    EXPECT_EQ(SensitiveContentDetector::maskSensitiveData(text), text);
    EXPECT_TRUE(sensitive_detail::containsSensitiveData(text, 1));
    EXPECT_EQ(sensitive_detail::maskSensitiveData(text, 1), u"****");
}

TEST(SensitiveContentDetector, ManyUnclosedKeyMarkersStayLinear) {
    // A scan that restarts at every marker takes minutes; the bound leaves
    // room for sanitized builds on a loaded machine.
    constexpr qint64 kBoundMs = 10000;
    // 8 MiB: 100,000 opening markers, then filler, and no closing marker.
    const QString chunk =
        QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC\n");
    QString text = chunk.repeated(100000);
    text.append(QString(8 * 1024 * 1024 - text.size(), u'A'));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(SensitiveContentDetector::containsSensitiveData(text));
    EXPECT_LT(timer.elapsed(), kBoundMs);

    text.append(u"-----END PRIVATE KEY-----!");
    EXPECT_TRUE(SensitiveContentDetector::containsSensitiveData(text));
    EXPECT_EQ(SensitiveContentDetector::maskSensitiveData(text), u"[REDACTED PRIVATE KEY]!");
}

TEST(SensitiveContentDetector, ConcurrentCallersAgree) {
    const QString text = QStringLiteral("token: abc 123-45-6789 4111 1111 1111 1111 \u0664\u0661\u0661\u0661");
    const QString expected = QStringLiteral("token=**** ***-**-**** ****1111 \u0664\u0661\u0661\u0661");
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (!SensitiveContentDetector::containsSensitiveData(text)) ++failures[t];
                if (SensitiveContentDetector::maskSensitiveData(text) != expected) ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

// The detector runs the engine only near ":", "=" and "-"; it must find exactly
// what the engine finds scanning the whole text, also where case folding,
// white space and word boundaries go beyond ASCII.
TEST(SensitiveContentDetector, AnchoredSearchFindsWhatAWholeTextSearchFinds) {
    using namespace sensitive_detail;
    struct Probe {
        const char16_t* text;
        qsizetype keywordMatches;
        qsizetype ssnMatches;
    };
    const Probe probes[] = {
        {u"pa\u00DFword: a PA\u1E9EWORD=b \u017Fecret:c TO\u212AEN=d api\u212Aey=e", 5, 0},
        {u"token\u3000\u2003:\u00A0\u2029value x token\u001C: y", 1, 0},
        {u"\u00E9token: a e\u0301token: b \u200Dpwd: c x\u0301pwd: d", 1, 0},
        {u"my_token=a my-token=b 9token=c \U0001D7CEpwd=d \U00010400pwd=e", 1, 0},
        {u"token: a: b= c pwd pwd: secret:::: =x :", 2, 0},
        {u"\U0001D7CF\U0001D7D0\U0001D7D1-\U0001D7D2\U0001D7D3-\U0001D7D4\U0001D7D5\U0001D7D6\U0001D7D7 "
         u"123-45-6789-01 x123-45-6789 123-45-6789\u0301 \u0301123-45-6789 12\u0663-45-6789 123-45-6789",
         0, 5},
    };
    for (const Probe& probe : probes) {
        const QString text = QString::fromUtf16(probe.text);
        SCOPED_TRACE(text.toStdString());
        for (const Pattern pattern : {Pattern::keyword, Pattern::socialSecurityNumber}) {
            const auto anchored = patternMatches(pattern, text, SearchMode::anchored);
            const auto whole = patternMatches(pattern, text, SearchMode::wholeText);
            ASSERT_TRUE(anchored && whole);
            EXPECT_EQ(*anchored, *whole);
            EXPECT_EQ(qsizetype(whole->size()), pattern == Pattern::keyword ? probe.keywordMatches : probe.ssnMatches);
        }
    }
}
