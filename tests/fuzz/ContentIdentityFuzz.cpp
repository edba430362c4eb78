// Feeds arbitrary text to the content-identity functions and checks what must
// hold for every text: chunks are exactly the character windows that the
// whole text's cluster boundaries give (so none cuts inside a character), a
// preview is a prefix of the trimmed text of at most 500 characters, and a
// marker counts as sealed only when strict Base64 decoding agrees.
#include "Platform/Graphemes.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/ContentIdentity.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace kavra;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    // The first byte picks UTF-8, or raw UTF-16 so that any unit sequence gets through.
    QString text;
    if (data[0] & 1) {
        text.resize(rest.size() / 2);
        std::memcpy(text.data(), rest.constData(), static_cast<std::size_t>(text.size()) * 2);
    } else {
        text = QString::fromUtf8(rest);
    }
    // Long enough for several windows.
    if (!text.isEmpty() && (data[0] & 2)) text = text.repeated(9000 / text.size() + 1);

    const QStringList chunks = ContentIdentity::chunkText(text);
    const std::vector<qsizetype> bounds = graphemeBoundaries(text);
    const auto clusters = static_cast<qsizetype>(bounds.size()) - 1;
    qsizetype first = 0;
    qsizetype end = 0;
    for (const QString& chunk : chunks) {
        end = std::min(first + ContentIdentity::chunkSize, clusters);
        require(chunk == text.mid(bounds[first], bounds[end] - bounds[first]));
        first += ContentIdentity::chunkSize - ContentIdentity::chunkOverlap;
    }
    require(end == clusters);  // the last window reaches the end

    const std::optional<QString> preview = ContentIdentity::makePreviewText(text, false, false);
    require(!preview || (text.trimmed().startsWith(*preview) && graphemeCount(*preview) <= 500));

    const bool sealed = ClipStore::encryptedPreviewStorageLooksValid(QByteArray("enc:v1:") + rest);
    const auto decoded = QByteArray::fromBase64Encoding(rest, QByteArray::AbortOnBase64DecodingErrors);
    if (sealed) require(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && decoded.decoded.size() >= 28);
    return 0;
}
