#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

namespace kavra {

// Tells a running recognition that its result is no longer wanted: the owner
// advances `epoch` (the store changed, the vault locked, the process quits)
// and every recognition started under an older value stops.
struct RecognitionCancellation {
    const std::atomic<std::uint64_t>* epoch = nullptr;  // none: never cancelled
    std::uint64_t expected = 0;

    // Any thread.
    bool isCancelled() const { return epoch != nullptr && epoch->load(std::memory_order_acquire) != expected; }
};

// Reads the text of an image, the stand-in for the platform's text
// recognizer. Not copyable.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    TextRecognizer() = default;
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    // The text found in the image these bytes encode: its lines in the
    // recognizer's order joined with "\n", trimmed. None when the bytes are no
    // decodable image, nothing (or only white space) is recognized, no
    // language is available, the recognition failed, ran past its deadline or
    // was cancelled. One call at a time, on the recognition queue; it may run
    // for seconds and returns soon after a cancellation.
    virtual std::optional<QString> recognizeText(const QByteArray& imageData,
                                                 const RecognitionCancellation& cancellation) = 0;
};

}  // namespace kavra
