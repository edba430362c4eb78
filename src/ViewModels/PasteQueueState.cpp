/*
 * Holds the paste queue and its flags for the views, and passes their requests on to the callbacks
 * given at construction. The request methods are const and alter no member here. New state arrives
 * through the private setters, which store first and emit afterwards, so a slot that reads back
 * sees the new value.
 */
#include "ViewModels/PasteQueueState.h"

#include "ViewModels/AssignIfChanged.h"

namespace kavra {

PasteQueueState::PasteQueueState(Operations operations, QObject* parent)
    : QObject(parent), operations_(std::move(operations)) {}

PasteQueueState::~PasteQueueState() = default;

void PasteQueueState::setPasteQueueExpanded(bool value) {
    if (assignIfChanged(isPasteQueueExpanded_, value)) emit isPasteQueueExpandedChanged();
}

// A callback left empty turns the request into a silent no-op; calling an empty std::function
// would throw. The requests below keep the same guard.
void PasteQueueState::useNextQueuedClip(QueuedClipUse use) const {
    if (operations_.useNextQueuedClip) operations_.useNextQueuedClip(use);
}

void PasteQueueState::addRecentCopiesToPasteQueue(int count) const {
    if (operations_.addRecentCopiesToPasteQueue) operations_.addRecentCopiesToPasteQueue(count);
}

void PasteQueueState::addSidebarSelectionToPasteQueue() const {
    if (operations_.addSidebarSelectionToPasteQueue) operations_.addSidebarSelectionToPasteQueue();
}

void PasteQueueState::addToPasteQueue(const QList<ClipListItem>& items) const {
    if (operations_.addToPasteQueue) operations_.addToPasteQueue(items);
}

void PasteQueueState::modifyPasteQueue(const std::function<void(PasteQueue&)>& change) const {
    if (operations_.modifyPasteQueue) operations_.modifyPasteQueue(change);
}

void PasteQueueState::clearPasteQueue() const {
    if (operations_.clearPasteQueue) operations_.clearPasteQueue();
}

void PasteQueueState::setPasteQueue(PasteQueue queue) {
    pasteQueue_ = std::move(queue);
    emit pasteQueueChanged();
}

// `change` works on the stored queue itself, so it must return true for whatever it altered: after
// false, no signal tells the views to read again.
void PasteQueueState::editPasteQueue(const std::function<bool(PasteQueue&)>& change) {
    if (change(pasteQueue_)) emit pasteQueueChanged();
}

// Setting the value it already has returns false and emits nothing, so a caller can tell whether
// its call made the switch.
bool PasteQueueState::setQueueOperationInFlight(bool value) {
    if (!assignIfChanged(isQueueOperationInFlight_, value)) return false;
    emit isQueueOperationInFlightChanged();
    return true;
}

bool PasteQueueState::setSidebarPasteInFlight(bool value) {
    if (!assignIfChanged(isSidebarPasteInFlight_, value)) return false;
    emit isSidebarPasteInFlightChanged();
    return true;
}

void PasteQueueState::advanceLastPasteboardWriteToken() {
    ++lastPasteboardWriteToken_;
    emit lastPasteboardWriteTokenChanged();
}

}  // namespace kavra
