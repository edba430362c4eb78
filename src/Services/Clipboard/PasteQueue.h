#pragma once

#include <QList>
#include <QUuid>

#include <cstdint>

namespace kavra {

// The paste queue: copies collected to be pasted one after another. The model
// holds it as a value; the capture pipeline fills it. A new queue carries a
// new generation, so tickets issued for an older queue no longer match.
struct PasteQueue {
    // One collected copy.
    struct Entry {
        QUuid id;
        std::int64_t eventId = 0;
        std::int64_t captureOrder = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QList<Entry> entries;
    bool isCollecting = false;
    std::int64_t pendingCaptures = 0;
    std::int64_t completedCount = 0;
    QUuid generation;
    std::int64_t nextCaptureOrder = 0;

    // No entries, not collecting, counts 0 and a new random generation.
    static PasteQueue empty() {
        PasteQueue queue;
        queue.generation = QUuid::createUuid();
        return queue;
    }

    friend bool operator==(const PasteQueue&, const PasteQueue&) = default;
};

}  // namespace kavra
