// The X11 clipboard: change count, snapshots and writes.
#include "Platform/Linux/X11/X11Pasteboard.h"
#include "Platform/Linux/X11/X11ClipboardInspector.h"
#include "Platform/Linux/X11/X11QtClient.h"
#include "Platform/Linux/X11/X11SelectionReader.h"
#include "Platform/PasteboardSourceMarker.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QThreadPool>

#include <xcb/xcb.h>

// Keeps one running count of clipboard changes from two sources: owner changes reported by the
// selection reader, and writes made through Qt's clipboard. Each counted change asks the snapshot
// queue for a place under mutex_, and its contents follow later under the same count, from the
// reader or straight from the write. A write also raises ownWritesExpected_, so that the owner
// change it causes is not counted a second time. Without a reader, writes still work but changes
// by other clients go uncounted.
Q_DECLARE_LOGGING_CATEGORY(lcX11Clipboard)

namespace kavra {
namespace {

// What we hand QClipboard. Qt deletes it on the GUI thread when the
// clipboard changes hands; a copy-back can hold a hundred megabytes, so the
// bytes are let go on a pool thread instead.
class WrittenMimeData final : public QMimeData {
public:
    explicit WrittenMimeData(QList<std::pair<QString, QByteArray>> targets)
        : targets_(std::make_unique<QList<std::pair<QString, QByteArray>>>(std::move(targets))) {}

    ~WrittenMimeData() override {
        // At shutdown the pool can already be gone; targets_ then still holds the bytes and frees
        // them on this thread. The shared_ptr keeps the task's lambda copyable, which a
        // std::function needs.
        if (QThreadPool* pool = QThreadPool::globalInstance())
            pool->start([targets = std::shared_ptr<QList<std::pair<QString, QByteArray>>>(std::move(targets_))] {});
    }

    QStringList formats() const override {
        QStringList names;
        for (const auto& [target, data] : *targets_) names.append(target);
        return names;
    }

    bool hasFormat(const QString& mimeType) const override { return find(mimeType) != nullptr; }

protected:
    // Hands out the bytes as a QByteArray whatever type is asked for. An empty target gives a
    // valid, empty value; only an unknown one gives an invalid QVariant.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        const QByteArray* data = find(mimeType);
        return data ? QVariant(*data) : QVariant();
    }

private:
    // The first of several equal names wins. The pointer lets callers tell a target with no bytes
    // from a missing one.
    const QByteArray* find(const QString& mimeType) const {
        for (const auto& [target, data] : *targets_)
            if (target == mimeType) return &data;
        return nullptr;
    }

    std::unique_ptr<QList<std::pair<QString, QByteArray>>> targets_;
};

}  // namespace

X11Pasteboard::X11Pasteboard() : inspector_(std::make_unique<X11ClipboardInspector>()) {
    qtConnection_ = X11QtClient::connection();
    // Must be set before the reader starts, since onChange tests each owner against this range.
    qtWindows_ = X11QtClient::resourceRange();
    QString error;
    reader_ =
        X11SelectionReader::start({.onChange = [this](const X11OwnerChange& change) { return onChange(change); },
                                   .onRead =
                                       [this](std::int64_t count, std::optional<PasteboardTypeMap::Contents> contents) {
                                           snapshots_.finishRead(count, std::move(contents));
                                       },
                                   .onReplaced = [this](std::int64_t count) { snapshots_.finishReplaced(count); }},
                                  &error);
    if (!reader_) qCWarning(lcX11Clipboard) << "Clipboard unavailable:" << error;
}

X11Pasteboard::~X11Pasteboard() {
    // The reader goes first: its callbacks capture this and use the mutex, the counters and the
    // snapshot queue.
    reader_.reset();
    inspector_.reset();
}

void X11Pasteboard::inspect(PasteboardInspectionRequest request) {
    inspector_->inspect(changeCount(), std::move(request));
}

bool X11Pasteboard::isAvailable() const { return reader_ != nullptr; }

std::int64_t X11Pasteboard::changeCount() const { return changeCount_.load(); }

bool X11Pasteboard::isQtWindow(std::uint32_t window) const { return qtWindows_.contains(window); }

X11ChangeTicket X11Pasteboard::onChange(const X11OwnerChange& change) {
    std::lock_guard lock(mutex_);
    // Example: at count 7 a write makes it 8 and expects one echo. The Qt-owned change that
    // follows uses up the echo and leaves 8; a copy by another client then makes 9.
    if (ownWritesExpected_ > 0 && isQtWindow(change.owner)) {
        --ownWritesExpected_;
        return {.decision = X11ChangeDecision::ownEcho};
    }
    const std::int64_t count = ++changeCount_;
    // Runs with mutex_ held, so the handler must not call back into followChanges or write.
    if (followed_) followed_();
    // A window of ours owning it: text copied in one of our own windows.
    const PasteboardChangeOrigin origin =
        isQtWindow(change.owner) ? PasteboardChangeOrigin::ownWindow : PasteboardChangeOrigin::otherClient;
    if (!snapshots_.reserve(count, change.observedAt, origin)) {
        qCInfo(lcX11Clipboard) << "Clipboard change counted unread changeCount=" << count;
        return {.decision = X11ChangeDecision::countOnly, .changeCount = count};
    }
    return {.decision = X11ChangeDecision::read, .changeCount = count};
}

void X11Pasteboard::startSnapshots(std::function<void()> onSnapshot) { snapshots_.start(std::move(onSnapshot)); }

void X11Pasteboard::stopSnapshots() { snapshots_.stop(); }

QList<PasteboardSnapshot> X11Pasteboard::takeSnapshots(std::int64_t after) { return snapshots_.take(after); }

void X11Pasteboard::limitReadsForQuit(PlatformClock::time_point began) {
    if (reader_) reader_->limitReadsForQuit(began);
}

std::int64_t X11Pasteboard::followChanges(std::function<void()> counted) {
    // Under the lock no change can be counted between setting the handler and reading the count,
    // so onChange announces whatever it counts past the returned value. Counts raised by write are
    // not announced.
    std::lock_guard lock(mutex_);
    followed_ = std::move(counted);
    return changeCount_.load();
}

PasteboardWriteResult X11Pasteboard::write(const QList<PasteboardItem>& items) {
    PasteboardSnapshot snapshot = PasteboardSnapshotQueue::ownWrite(items);
    // Without a reader nothing would report the echo, and the expectation would never be used up.
    const bool echoExpected = qtConnection_ && reader_;
    {
        // Done before the clipboard is set, because the reader may report the new owner at once.
        // Counting and reserving under one lock keeps places in the order of their counts.
        std::lock_guard lock(mutex_);
        snapshot.changeCount = ++changeCount_;
        if (echoExpected) ++ownWritesExpected_;
        snapshots_.reserve(snapshot.changeCount, snapshot.observedAt);
    }
    // Kept apart because the snapshot is moved away before the result is built.
    const std::int64_t count = snapshot.changeCount;
    // Our marker beside the data tells our copy wherever it is served again.
    QList<std::pair<QString, QByteArray>> targets = PasteboardTypeMap::targetsForItems(items);
    targets.append({PasteboardSourceMarker::name(), QByteArray()});
    QGuiApplication::clipboard()->setMimeData(new WrittenMimeData(std::move(targets)), QClipboard::Clipboard);
    const bool owns = ownsClipboard();
    if (!owns && echoExpected) {
        std::lock_guard lock(mutex_);
        // No echo is due if the clipboard was not taken; a leftover expectation would swallow the
        // next real copy from one of our windows. The test covers an echo that has already
        // arrived.
        if (ownWritesExpected_ > 0) --ownWritesExpected_;
    }
    qCInfo(lcX11Clipboard) << "Clipboard written changeCount=" << count << "items=" << items.size()
                           << "bytes=" << snapshot.dataSize() << "held=" << owns;
    snapshots_.finish(std::move(snapshot));
    return {.changeCount = count, .ownership = owns ? PasteboardOwnership::held : PasteboardOwnership::notHeld};
}

bool X11Pasteboard::ownsClipboard() const {
    auto* qt = static_cast<xcb_connection_t*>(qtConnection_);
    if (!qt) return QGuiApplication::clipboard()->ownsClipboard();
    // Asked of the server, since Qt learns of a lost selection only when its
    // event loop runs.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(qt, xcb_intern_atom(qt, 1, 9, "CLIPBOARD"), nullptr);
    if (!atom) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(qt, xcb_get_selection_owner(qt, atom->atom), nullptr);
    // Any window in Qt's range counts as ours. A failed request leaves owner null, which reads as
    // not owned and is harmless to free.
    const bool ours = owner && isQtWindow(owner->owner);
    std::free(owner);
    std::free(atom);
    return ours;
}

}  // namespace kavra
