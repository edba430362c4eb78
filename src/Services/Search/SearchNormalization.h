#pragma once

#include <QString>

namespace kavra {

// The one search normalization: lower-casing with ICU's default full case
// mapping in the root locale. No trimming, no accent, width or Unicode-form
// folding. Never fails; thread-safe.
QString normalizeForSearch(const QString& text);

}  // namespace kavra
