#pragma once

#include "Models/ClipModels.h"
#include "Models/SensitiveContentHandling.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavra {

// One accepted capture as the model writes it to the store.
struct ClipboardIngestRequest {
    ClipKind kind = ClipKind::textOnly;  // textOnly for text and files, imageOnly for images
    std::optional<QString> appBundle;
    std::optional<QString> appName;
    std::optional<QByteArray> appIconData;
    std::optional<QString> windowTitle;    // never recorded for captures
    std::optional<QString> text;           // the stored text, or the file paths joined by "\n"
    std::optional<QString> extractedText;  // recognized later
    std::optional<QByteArray> imageData;
    std::int64_t createdAt = 0;  // ms since 1970
    bool isFile = false;
    bool forceSensitiveClassification = false;

    friend bool operator==(const ClipboardIngestRequest&, const ClipboardIngestRequest&) = default;
};

// The text as it is stored under the handling: unchanged for `record`; for
// `mask` the detector's masked form when it finds sensitive data; for `skip`
// none when it does. Pure; any thread (the detector may take a while on
// large texts).
std::optional<QString> processTextForStorage(const QString& text, SensitiveContentHandling handling);

}  // namespace kavra
