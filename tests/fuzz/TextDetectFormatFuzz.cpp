// Feeds arbitrary bytes, read as UTF-8, to the text preview's language
// detection. Beyond crashes and sanitizer reports it checks the promises
// between detection and Format: a text detected as JSON formats, formatting
// is idempotent and keeps every key and literal as written; a text that is
// well-formed XML formats, idempotently.
#include "Views/Components/TextPreview/StrictJson.h"
#include "Views/Components/TextPreview/TextPreviewFormatter.h"
#include "Views/Components/TextPreview/TextPreviewLanguageDetector.h"
#include "Views/Components/TextPreview/WellFormedXml.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace kavra;

namespace {

QString formattedOrAbort(const TextPreviewFormatResult& result) {
    if (!std::holds_alternative<QString>(result)) std::abort();
    return std::get<QString>(result);
}

// The strings (keys included) and other literals of a valid JSON text, as
// written, in sorted order: formatting may reorder them but never change one.
std::vector<QStringView> literals(QStringView json) {
    std::vector<QStringView> found;
    for (qsizetype i = 0; i < json.size();) {
        const QChar c = json[i];
        if (c == u'"') {
            qsizetype end = i + 1;
            while (json[end] != u'"') end += json[end] == u'\\' ? 2 : 1;
            found.push_back(json.sliced(i, end + 1 - i));
            i = end + 1;
        } else if (c.isLetterOrNumber() || c == u'-') {
            qsizetype end = i;
            while (end < json.size() &&
                   (json[end].isLetterOrNumber() || json[end] == u'-' || json[end] == u'+' || json[end] == u'.'))
                ++end;
            found.push_back(json.sliced(i, end - i));
            i = end;
        } else {
            ++i;
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TextPreviewLanguage language = TextPreviewLanguageDetector::detect(text);
    if (language == TextPreviewLanguage::automatic) std::abort();
    const QString t = text.trimmed();

    if (language == TextPreviewLanguage::json) {
        const QString once = formattedOrAbort(TextPreviewFormatter::formatJSON(t));
        const QString twice = formattedOrAbort(TextPreviewFormatter::formatJSON(once));
        if (once != twice) std::abort();
        if (literals(t) != literals(once)) std::abort();
        if (TextPreviewLanguageDetector::detect(once) != TextPreviewLanguage::json) std::abort();
    } else if (checkJson(t) == std::nullopt) {
        std::abort();  // detection and Format read JSON alike
    }

    if (t.startsWith(u'<') && !checkXml(t)) {
        if (language != TextPreviewLanguage::xml) std::abort();
        const QString once = formattedOrAbort(TextPreviewFormatter::formatXML(t));
        if (formattedOrAbort(TextPreviewFormatter::formatXML(once)) != once) std::abort();
    }
    return 0;
}
