#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace kavra {

// One captured pasteboard change: exactly one of text, image bytes or file
// URLs, with the application that was active when it happened.
struct ClipboardPayload {
    std::optional<QString> text;
    std::optional<QByteArray> imageData;
    std::optional<QList<QUrl>> fileURLs;  // never an empty list
    std::optional<QString> appBundle;
    std::optional<QString> appName;
    std::optional<QByteArray> appIconData;  // 64-pixel PNG
    bool isMarkedSensitive = false;         // some item carried a concealed-content marker
    std::optional<std::int64_t> pasteboardChangeCount;

    friend bool operator==(const ClipboardPayload&, const ClipboardPayload&) = default;
};

// One extra representation kept with a capture.
struct PasteboardRichType {
    std::int64_t itemIndex = 0;  // the item it came from, counted from 0
    QString typeId;
    QByteArray data;

    friend bool operator==(const PasteboardRichType&, const PasteboardRichType&) = default;
};

}  // namespace kavra
