// Pasteboard item and snapshot helpers.
#include "Platform/PasteboardItem.h"
#include "Platform/PasteboardTypeMap.h"

namespace kavra {

QStringList PasteboardItem::types() const {
    QStringList result;
    result.reserve(representations.size());
    for (const PasteboardRepresentation& r : representations) result.append(r.typeId);
    return result;
}

// The first match wins when a type appears twice. The pointer leads into the list's storage, so
// changing the list, as add() does, can invalidate it.
const PasteboardRepresentation* PasteboardItem::representation(const QString& typeId) const {
    for (const PasteboardRepresentation& r : representations)
        if (r.typeId == typeId) return &r;
    return nullptr;
}

std::optional<QByteArray> PasteboardItem::data(const QString& typeId) const {
    const PasteboardRepresentation* r = representation(typeId);
    // Without the status check, an over-size representation would pass for empty data.
    if (!r || r->status != RepresentationStatus::complete) return std::nullopt;
    return r->data;
}

std::optional<QString> PasteboardItem::string() const {
    // Order is preference. A completely read but empty UTF-8 text still wins over the plain type.
    for (const QString& type : {PasteboardTypeId::utf8PlainText, PasteboardTypeId::plainText})
        if (const auto bytes = data(type)) return QString::fromUtf8(*bytes);
    return std::nullopt;
}

PasteboardItem& PasteboardItem::add(const QString& typeId, const QByteArray& bytes) {
    // Appends without looking for the type, so a second add of one type stays hidden behind the
    // first.
    representations.append(
        {.typeId = typeId, .data = bytes, .status = RepresentationStatus::complete, .size = bytes.size()});
    return *this;
}

// Sums the bytes held, not the `size` fields: an over-size representation has no data and adds 0.
qint64 PasteboardSnapshot::dataSize() const {
    qint64 total = 0;
    if (items)
        for (const PasteboardItem& item : *items)
            for (const PasteboardRepresentation& r : item.representations) total += r.data.size();
    return total;
}

}  // namespace kavra
