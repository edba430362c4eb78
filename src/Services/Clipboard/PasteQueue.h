#pragma once

#include "Models/ClipModels.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace kavra {

// The paste queue: clips to copy or paste one after another, and the
// bookkeeping for collecting copies as the user makes them. A plain value
// the model holds and mutates on the main thread; in memory only. A cleared
// queue is a new value with a new generation, so capture tickets issued for
// the old one are ignored when their captures finish.
class PasteQueue {
public:
    // One queued clip.
    struct Entry {
        QUuid id;  // new for every entry, also for the same clip queued twice
        std::int64_t eventId = 0;
        std::int64_t contentId = 0;
        QString title;   // the first 160 user-perceived characters of the row's title
        QString symbol;  // "doc" for files, else "photo" for images, else "text.alignleft"
        bool isSensitive = false;
        // The capture ticket's order for a collected copy; none for entries
        // added by hand and after any manual reordering.
        std::optional<std::int64_t> captureOrder;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Handed out before a capture's store write, handed back after it.
    struct CaptureTicket {
        QUuid generation;
        std::int64_t order = 0;  // 1, 2, 3… within a generation

        friend bool operator==(const CaptureTicket&, const CaptureTicket&) = default;
    };

    static constexpr qsizetype titleLength = 160;

    // Empty, not collecting, counters 0, a new random generation.
    PasteQueue();
    static PasteQueue empty() { return PasteQueue(); }

    QList<Entry> entries;
    bool isCollecting = false;
    std::int64_t pendingCaptures = 0;  // tickets of this generation not finished; never negative
    std::int64_t completedCount = 0;   // entries used since an append last found the queue empty

    const QUuid& generation() const { return generation_; }

    void setCollecting(bool value) { isCollecting = value; }
    // A ticket when collecting; none (and nothing changed) otherwise.
    std::optional<CaptureTicket> reserveCapture();
    // Counts the capture finished and, with an item, queues it in capture
    // order. A ticket of another generation is ignored.
    void finishCapture(const CaptureTicket& ticket, const std::optional<ClipListItem>& item, bool isSensitive);
    // Queues the row: with a capture order before the first entry of a
    // greater order, else at the end.
    void append(const ClipListItem& item, bool isSensitive, std::optional<std::int64_t> captureOrder);
    // Removes the head when it has this id and counts it completed; an id
    // elsewhere changes nothing.
    void complete(const QUuid& id);
    void remove(const QUuid& id);
    void removeContent(std::int64_t contentId);
    // Swaps the entry with the one `offset` places away, when that exists;
    // every capture order is dropped then.
    void move(const QUuid& id, qsizetype offset);
    // Reverses the entries and drops every capture order.
    void reverse();
    // A new empty value with a new generation.
    void clear() { *this = PasteQueue(); }

    friend bool operator==(const PasteQueue&, const PasteQueue&) = default;

private:
    void dropCaptureOrders();

    QUuid generation_;
    std::int64_t nextCaptureOrder_ = 0;
};

}  // namespace kavra

Q_DECLARE_METATYPE(kavra::PasteQueue)
