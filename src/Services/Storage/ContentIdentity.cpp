#include "Services/Storage/ContentIdentity.h"

#include "Platform/Graphemes.h"
#include "Platform/PayloadBuffer.h"
#include "Services/Search/SearchNormalization.h"

#include <QStringView>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <new>

namespace kavra::ContentIdentity {
namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// One SHA-256 over the three parts in turn, without joining them.
QByteArray digest(QByteArrayView prefix, QByteArrayView utf8, const std::optional<QByteArray>& imageData) {
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    QByteArray result(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    const bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(context.get(), prefix.data(), static_cast<size_t>(prefix.size())) == 1 &&
                    EVP_DigestUpdate(context.get(), utf8.constData(), static_cast<size_t>(utf8.size())) == 1 &&
                    (!imageData || EVP_DigestUpdate(context.get(), imageData->constData(),
                                                    static_cast<size_t>(imageData->size())) == 1) &&
                    EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(result.data()), &length) == 1;
    if (!ok) throw std::bad_alloc();  // the digest itself cannot fail; only its context's allocation can
    result.truncate(static_cast<qsizetype>(length));
    return result;
}

// Below U+0300 every UTF-16 unit is a character of its own, except CR LF,
// which is one: such texts are cut by index without the break iterator.
bool oneUnitPerCharacter(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x300 || c == QLatin1Char('\r')) return false;
    }
    return true;
}

}  // namespace

QByteArray hashForContent(const QString& text, const std::optional<QByteArray>& imageData, bool isFile) {
    return hashForContentUtf8(utf8OfText(text), imageData, isFile);
}

QByteArray hashForContentUtf8(QByteArrayView utf8, const std::optional<QByteArray>& imageData, bool isFile) {
    static constexpr char contentPrefix[] = "content-exact";  // with its NUL: 14 bytes
    static constexpr char filePrefix[] = "file-exact";        // with its NUL: 11 bytes
    const QByteArrayView prefix =
        isFile ? QByteArrayView(filePrefix, sizeof filePrefix) : QByteArrayView(contentPrefix, sizeof contentPrefix);
    return digest(prefix, utf8, imageData);
}

QByteArray legacyHashForContent(const QString& text, const std::optional<QByteArray>& imageData,
                                QByteArrayView prefix) {
    return digest(prefix, utf8OfText(text), imageData);
}

std::vector<QByteArray> legacyHashesForContent(const QString& text, const std::optional<QByteArray>& imageData,
                                               bool isFile) {
    return legacyHashesForLowered(normalizeForSearch(text), imageData, isFile);
}

std::vector<QByteArray> legacyHashesForLowered(const QString& lowered, const std::optional<QByteArray>& imageData,
                                               bool isFile) {
    static constexpr char filePrefix[] = "file";        // with its NUL: 5 bytes
    static constexpr char contentPrefix[] = "content";  // with its NUL: 8 bytes
    const QByteArray utf8 = utf8OfText(lowered);
    if (isFile) return {digest(QByteArrayView(filePrefix, sizeof filePrefix), utf8, imageData)};
    return {digest(QByteArrayView(contentPrefix, sizeof contentPrefix), utf8, imageData),
            digest(QByteArrayView(), utf8, imageData)};
}

std::optional<QString> makePreviewText(const QString& text, bool hasImage, bool hasFiles) {
    // QString::trimmed removes the Unicode white space and line-break set;
    // the view's, the same, copies nothing of a large text.
    const QStringView trimmed = QStringView(text).trimmed();
    if (!trimmed.isEmpty()) {
        const qsizetype length = hasFiles ? filePreviewLength : previewLength;
        if (oneUnitPerCharacter(trimmed)) return trimmed.left(length).toString();
        return graphemePrefix(trimmed.toString(), length);
    }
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
    const bool byIndex = oneUnitPerCharacter(text);
    const auto span = [&](qsizetype from, qsizetype count) {
        return byIndex ? std::min(count, text.size() - from) : graphemeSpan(text, from, count);
    };
    qsizetype start = 0;
    while (start < text.size() && chunks.size() < maxChunks) {
        // Each window is the part the next one skips, then the overlap it
        // shares with the next; every character is walked about once.
        const qsizetype head = span(start, chunkSize - chunkOverlap);
        const qsizetype overlap = span(start + head, chunkOverlap);
        chunks.append(text.mid(start, head + overlap));
        if (start + head + overlap >= text.size()) break;
        start += head;
    }
    return chunks;
}

}  // namespace kavra::ContentIdentity
