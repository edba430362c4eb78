#include "Platform/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace kavra {
namespace {

// Walks the clusters of text from offset `from` (a cluster start) on, calling
// visit(start) for each cluster start; visit returns false to stop early.
template <typename Visit>
void forEachClusterStart(const QString& text, qsizetype from, Visit visit) {
    if (from >= text.size()) return;
    UErrorCode status = U_ZERO_ERROR;
    // Creating an iterator costs far more than using one; keep one per thread.
    thread_local std::unique_ptr<icu::BreakIterator> cached(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::BreakIterator* it = cached.get();
    UText* utext = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.constData()), text.size(), &status);
    if (U_FAILURE(status) || !it) {
        // Without ICU data fall back to code points, never to splitting a surrogate pair.
        utext_close(utext);
        for (qsizetype i = from; i < text.size(); ++i) {
            if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()) continue;
            if (!visit(i)) return;
        }
        return;
    }
    it->setText(utext, status);
    it->isBoundary(static_cast<int32_t>(from));  // moves to the first boundary at or after from
    for (int32_t pos = it->current(); pos != icu::BreakIterator::DONE && pos < text.size(); pos = it->next()) {
        if (!visit(static_cast<qsizetype>(pos))) break;
    }
    it->setText(icu::UnicodeString());  // drop the reference to the caller's buffer
    utext_close(utext);
}

}  // namespace

std::vector<qsizetype> graphemeBoundaries(const QString& text) {
    std::vector<qsizetype> starts;
    forEachClusterStart(text, 0, [&](qsizetype start) {
        starts.push_back(start);
        return true;
    });
    starts.push_back(text.size());
    return starts;
}

qsizetype graphemeCount(const QString& text) {
    qsizetype count = 0;
    forEachClusterStart(text, 0, [&](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

qsizetype graphemeSpan(const QString& text, qsizetype from, qsizetype count) {
    qsizetype seen = 0;
    qsizetype end = text.size();
    forEachClusterStart(text, from, [&](qsizetype start) {
        if (seen == count) {
            end = start;
            return false;
        }
        ++seen;
        return true;
    });
    return std::max<qsizetype>(end - from, 0);
}

QString graphemePrefix(const QString& text, qsizetype count) {
    if (count <= 0) return QString();
    return text.left(graphemeSpan(text, 0, count));
}

}  // namespace kavra
