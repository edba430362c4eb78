#include "Services/Storage/ContentIdentity.h"

#include "Platform/Graphemes.h"
#include "Services/Search/SearchNormalization.h"

#include <QCryptographicHash>

namespace kavra::ContentIdentity {
namespace {

QByteArray digest(QByteArrayView prefix, const QString& text, const std::optional<QByteArray>& imageData) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(prefix);
    hash.addData(text.toUtf8());
    if (imageData) hash.addData(*imageData);
    return hash.result();
}

// The length in UTF-16 units of the first `count` characters of text[from..].
qsizetype graphemeSpan(const QString& text, qsizetype from, qsizetype count) {
    // A view of the rest without copying it; only its length escapes.
    const QString rest = QString::fromRawData(text.constData() + from, text.size() - from);
    return graphemePrefix(rest, count).size();
}

}  // namespace

QByteArray hashForContent(const QString& text, const std::optional<QByteArray>& imageData, bool isFile) {
    static constexpr char contentPrefix[] = "content-exact";  // with its NUL: 14 bytes
    static constexpr char filePrefix[] = "file-exact";        // with its NUL: 11 bytes
    const QByteArrayView prefix =
        isFile ? QByteArrayView(filePrefix, sizeof filePrefix) : QByteArrayView(contentPrefix, sizeof contentPrefix);
    return digest(prefix, text, imageData);
}

QByteArray legacyHashForContent(const QString& text, const std::optional<QByteArray>& imageData,
                                QByteArrayView prefix) {
    return digest(prefix, text, imageData);
}

std::vector<QByteArray> legacyHashesForContent(const QString& text, const std::optional<QByteArray>& imageData,
                                               bool isFile) {
    static constexpr char filePrefix[] = "file";        // with its NUL: 5 bytes
    static constexpr char contentPrefix[] = "content";  // with its NUL: 8 bytes
    const QString lowered = normalizeForSearch(text);
    if (isFile) return {legacyHashForContent(lowered, imageData, QByteArrayView(filePrefix, sizeof filePrefix))};
    return {legacyHashForContent(lowered, imageData, QByteArrayView(contentPrefix, sizeof contentPrefix)),
            legacyHashForContent(lowered, imageData, QByteArrayView())};
}

std::optional<QString> makePreviewText(const QString& text, bool hasImage, bool hasFiles) {
    // QString::trimmed removes the Unicode white space and line-break set.
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) return graphemePrefix(trimmed, hasFiles ? filePreviewLength : previewLength);
    if (hasImage) return imagePreviewText;
    return std::nullopt;
}

std::optional<QString> normalizedExternalId(const std::optional<QString>& externalId) {
    if (!externalId) return std::nullopt;
    QString trimmed = externalId->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QStringList chunkText(const QString& text, qsizetype maxChunks) {
    QStringList chunks;
    qsizetype start = 0;
    while (start < text.size() && chunks.size() < maxChunks) {
        const qsizetype length = graphemeSpan(text, start, chunkSize);
        chunks.append(text.mid(start, length));
        if (start + length >= text.size()) break;
        start += graphemeSpan(text, start, chunkSize - chunkOverlap);
    }
    return chunks;
}

}  // namespace kavra::ContentIdentity
