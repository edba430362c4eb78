#include "fakes/FakePasteboard.h"

#include "Platform/PasteboardTypeMap.h"

namespace kavra::test {

std::int64_t FakePasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

bool FakePasteboard::ownsClipboard() const {
    std::lock_guard lock(mutex_);
    return owns_;
}

void FakePasteboard::setWriteOwnership(PasteboardOwnership ownership) {
    std::lock_guard lock(mutex_);
    writeOwnership_ = ownership;
}

std::int64_t FakePasteboard::count(PasteboardChangeOrigin origin) {
    std::lock_guard lock(mutex_);
    owns_ = origin == PasteboardChangeOrigin::ownWrite && writeOwnership_ == PasteboardOwnership::held;
    snapshots_.reserve(++changeCount_, PlatformClock::now());
    return changeCount_;
}

PasteboardWriteResult FakePasteboard::write(const QList<PasteboardItem>& items) {
    const std::int64_t changeCount = count(PasteboardChangeOrigin::ownWrite);
    PasteboardSnapshot snapshot;
    snapshot.changeCount = changeCount;
    snapshot.items = items;
    snapshot.origin = PasteboardChangeOrigin::ownWrite;
    for (const PasteboardItem& item : items)
        if (const auto url = item.data(PasteboardTypeId::fileURL)) snapshot.fileURLs.append(QUrl::fromEncoded(*url));
    snapshots_.finish(snapshot);
    std::lock_guard lock(mutex_);
    writes_.append(items);
    return {.changeCount = changeCount, .ownership = writeOwnership_};
}

std::int64_t FakePasteboard::beginRead() { return count(PasteboardChangeOrigin::otherClient); }

void FakePasteboard::finishRead(std::int64_t changeCount, std::optional<QList<PasteboardItem>> items) {
    PasteboardSnapshot snapshot;
    snapshot.changeCount = changeCount;
    if (items)
        for (const PasteboardItem& item : *items)
            if (const auto url = item.data(PasteboardTypeId::fileURL))
                snapshot.fileURLs.append(QUrl::fromEncoded(*url));
    snapshot.items = std::move(items);
    snapshots_.finish(std::move(snapshot));
}

std::int64_t FakePasteboard::simulateCopy(const QList<PasteboardItem>& items) {
    const std::int64_t changeCount = beginRead();
    finishRead(changeCount, items);
    return changeCount;
}

std::int64_t FakePasteboard::simulateUnreadableCopy() {
    const std::int64_t changeCount = beginRead();
    finishRead(changeCount, std::nullopt);
    return changeCount;
}

std::int64_t FakePasteboard::simulateOwnerVanished() { return simulateCopy({}); }

PasteboardItem FakePasteboard::overSizeItem(const QString& typeId) {
    PasteboardItem item;
    item.representations.append({.typeId = typeId,
                                 .data = {},
                                 .status = RepresentationStatus::overSize,
                                 .size = PasteboardTypeMap::transferLimit(typeId) + 1});
    return item;
}

QList<QList<PasteboardItem>> FakePasteboard::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace kavra::test
