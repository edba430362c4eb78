#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kavra {

// One captured pasteboard change: exactly one of text, image bytes or file
// references, with its source application and the pasteboard's change count.
struct ClipboardPayload {
    std::optional<QString> text;
    std::optional<QByteArray> imageData;
    std::optional<QStringList> fileReferences;
    std::optional<QString> appBundle;
    std::optional<QString> appName;
    std::optional<QByteArray> appIconData;
    bool isConcealed = false;  // the source marked the change concealed
    std::int64_t changeCount = 0;
};

// One extra representation captured with a change.
struct PasteboardRichType {
    std::int64_t itemIndex = 0;
    QString typeId;
    QByteArray data;
};

}  // namespace kavra
