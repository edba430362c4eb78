#pragma once

// Oracles and inputs shared by the fuzz targets.
#include "Models/ClipboardStreamIO.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <optional>

namespace kavra::fuzz {

// Valid UTF-8 decodes and encodes back to the same bytes (fromUtf8 drops a
// leading byte-order mark); anything invalid turns into U+FFFD.
inline std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    const QByteArray withoutMark = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (text.toUtf8() != withoutMark) return std::nullopt;
    return text;
}

// A line reader's source handing out `input` in order; `input` must outlive it.
inline StreamChunkSource chunksOf(const QByteArray& input) {
    return [&input, at = qsizetype(0)](qsizetype count, QByteArray& out) mutable {
        const qsizetype take = std::min(count, input.size() - at);
        out.append(input.constData() + at, take);
        at += take;
    };
}

}  // namespace kavra::fuzz
