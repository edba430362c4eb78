/*
 * Keeps clips in the order they were copied even though their captures may finish in another
 * order. reserveCapture numbers a capture at its start, and finishCapture brings the number back
 * so that append can place the row among those already queued. A manual move or reversal wipes the
 * numbers, after which late captures go behind the rearranged entries.
 */
#include "Services/Clipboard/PasteQueue.h"

#include "Platform/Graphemes.h"

#include <algorithm>

namespace kavra {

PasteQueue::PasteQueue() : generation_(QUuid::createUuid()) {}

std::optional<PasteQueue::CaptureTicket> PasteQueue::reserveCapture() {
    if (!isCollecting) return std::nullopt;
    ++pendingCaptures;
    ++nextCaptureOrder_;
    return CaptureTicket{.generation = generation_, .order = nextCaptureOrder_};
}

void PasteQueue::finishCapture(const CaptureTicket& ticket, const std::optional<ClipListItem>& item, bool isSensitive) {
    if (ticket.generation != generation_) return;
    // A capture that brings no item is finished too. The floor keeps the count from going negative
    // if a ticket comes back twice.
    pendingCaptures = std::max<std::int64_t>(pendingCaptures - 1, 0);
    if (item) append(*item, isSensitive, ticket.order);
}

void PasteQueue::append(const ClipListItem& item, bool isSensitive, std::optional<std::int64_t> captureOrder) {
    if (entries.isEmpty()) completedCount = 0;
    Entry entry{.id = QUuid::createUuid(),
                .eventId = item.id,
                .contentId = item.contentId,
                .title = graphemePrefix(item.displayTitle, titleLength),
                .symbol = item.isFile     ? QStringLiteral("doc")
                          : item.hasImage ? QStringLiteral("photo")
                                          : QStringLiteral("text.alignleft"),
                .isSensitive = isSensitive,
                .captureOrder = captureOrder};
    if (captureOrder) {
        // If ticket 2 finishes before ticket 1, entry 1 is inserted in front of entry 2. Entries
        // without an order are passed over, and when no greater order is found the new entry goes
        // last.
        const auto later = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.captureOrder && *e.captureOrder > *captureOrder;
        });
        entries.insert(later, std::move(entry));
        return;
    }
    entries.append(std::move(entry));
}

void PasteQueue::complete(const QUuid& id) {
    if (entries.isEmpty() || entries.first().id != id) return;
    entries.removeFirst();
    ++completedCount;
}

void PasteQueue::remove(const QUuid& id) {
    entries.removeIf([&](const Entry& e) { return e.id == id; });
}

void PasteQueue::removeContent(std::int64_t contentId) {
    entries.removeIf([&](const Entry& e) { return e.contentId == contentId; });
}

void PasteQueue::move(const QUuid& id, qsizetype offset) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
    if (found == entries.end()) return;
    const qsizetype index = found - entries.begin();
    const qsizetype target = index + offset;
    if (target < 0 || target >= entries.size()) return;
    // The two trade places and those between stay put: in A, B, C, moving A by 2 gives C, B, A.
    entries.swapItemsAt(index, target);
    dropCaptureOrders();
}

void PasteQueue::reverse() {
    std::reverse(entries.begin(), entries.end());
    dropCaptureOrders();
}

// After a rearrangement the numbers no longer match the positions, and a late capture compared
// with them could land in the middle of the user's order.
void PasteQueue::dropCaptureOrders() {
    for (Entry& e : entries) e.captureOrder.reset();
}

}  // namespace kavra
