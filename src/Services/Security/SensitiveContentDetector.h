#pragma once

#include <QString>

namespace kavra {

// Finds and masks text that should not stand in the history in plain sight:
// PEM private-key blocks, credential keywords with a value ("password: …",
// "api_key=…"), social-security-shaped numbers ("123-45-6789") and payment-card
// numbers (13 to 19 digits, optionally grouped by blanks or hyphens, passing
// the Luhn check; digits of any script count).
//
// Stateless: both operations are pure functions of the text, safe to call from
// any thread at the same time, never throw. Work is linear in the text's length
// (an 8 MiB capture is the expected upper size). When a pattern search cannot
// be completed (an engine limit or failure) the text is treated as sensitive,
// never as clean.
class SensitiveContentDetector {
public:
    SensitiveContentDetector() = delete;

    // True when text holds a private-key block, a credential keyword with a
    // value, a social-security-shaped number or a payment-card number. False
    // for the empty text.
    static bool containsSensitiveData(const QString& text);

    // A copy of text in which every finding is masked, in this order: each
    // private-key block becomes "[REDACTED PRIVATE KEY]", each keyword with its
    // value becomes the keyword as written followed by "=****", each
    // social-security-shaped number "***-**-****", and each card number "****"
    // followed by its last four digits as written. A text without findings
    // comes back unchanged. When a search cannot be completed the whole result
    // is "****": nothing of the text is let through.
    static QString maskSensitiveData(const QString& text);
};

}  // namespace kavra
