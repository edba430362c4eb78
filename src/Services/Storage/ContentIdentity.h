#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>
#include <vector>

// What decides de-duplication, list texts and full-text indexing of a clip.
// Pure functions: no database, any thread; only an allocation failure throws. Their inputs are fixed byte for
// byte, since stored hashes and indexes depend on them.
namespace kavra::ContentIdentity {

// Characters here are user-perceived characters (extended grapheme clusters).
inline constexpr qsizetype chunkSize = 4000;
inline constexpr qsizetype chunkOverlap = 128;
inline constexpr qsizetype previewLength = 500;
inline constexpr qsizetype filePreviewLength = 4000;
inline const QString imagePreviewText = QStringLiteral("(image)");

// SHA-256 of the prefix "content-exact\0" ("file-exact\0" for file
// references), the text's UTF-8 bytes exactly as given, and the image bytes
// when present. 32 bytes.
QByteArray hashForContent(const QString& text, const std::optional<QByteArray>& imageData, bool isFile);
// The same over the text's UTF-8 bytes, made once for the hash and the row.
QByteArray hashForContentUtf8(QByteArrayView utf8, const std::optional<QByteArray>& imageData, bool isFile);

// SHA-256 of prefix, the text's UTF-8 bytes and the image bytes when present.
QByteArray legacyHashForContent(const QString& text, const std::optional<QByteArray>& imageData, QByteArrayView prefix);

// The legacy hashes older versions stored for a clip, in the order they are
// tried: of the lower-cased text, "file\0" for file references; otherwise
// "content\0", then the bare digest.
std::vector<QByteArray> legacyHashesForContent(const QString& text, const std::optional<QByteArray>& imageData,
                                               bool isFile);
// The same for a text whose normalizeForSearch is `lowered`, already made.
std::vector<QByteArray> legacyHashesForLowered(const QString& lowered, const std::optional<QByteArray>& imageData,
                                               bool isFile);

// The list text: the trimmed text's first 500 characters (4000 for file
// references); "(image)" when nothing is left and the clip has an image;
// otherwise none.
std::optional<QString> makePreviewText(const QString& text, bool hasImage, bool hasFiles);

// The trimmed id; none for none or an id of white space only.
std::optional<QString> normalizedExternalId(const std::optional<QString>& externalId);

// Windows of chunkSize characters, each starting chunkOverlap characters
// before the end of the previous one; never cuts inside a character. At most
// maxChunks windows, the first ones. Empty text gives no chunks. Linear in the
// text's length.
QStringList chunkText(const QString& text, qsizetype maxChunks = std::numeric_limits<qsizetype>::max());

}  // namespace kavra::ContentIdentity
