#pragma once

#include "Services/Clipboard/PasteQueue.h"
#include "ViewModels/PasteQueueRequests.h"

#include <QList>
#include <QObject>

#include <functional>

namespace kavra {

// The paste queue as the panels and the status item show it, with the
// paste flags that go with it: whether a queue operation or a sidebar paste
// runs, and the count of the model's clipboard writes. The queue and the
// flags change only through the model, whose steps (gates, tokens, the
// emptying on lock and store change) come with every change; a view reads
// them, follows their signals and asks for the queue operations here. Only
// the panels' unfolding is the views' own to set. Owned by AppModel. Main
// thread.
class PasteQueueState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(kavra::PasteQueue pasteQueue READ pasteQueue NOTIFY pasteQueueChanged)
    // One flag for every panel.
    Q_PROPERTY(bool isPasteQueueExpanded READ isPasteQueueExpanded WRITE setPasteQueueExpanded NOTIFY
                   isPasteQueueExpandedChanged)
    Q_PROPERTY(bool isQueueOperationInFlight READ isQueueOperationInFlight NOTIFY isQueueOperationInFlightChanged)
    Q_PROPERTY(bool isSidebarPasteInFlight READ isSidebarPasteInFlight NOTIFY isSidebarPasteInFlightChanged)
    Q_PROPERTY(qint64 lastPasteboardWriteToken READ lastPasteboardWriteToken NOTIFY lastPasteboardWriteTokenChanged)

public:
    // The model's queue operations behind the requests (AppModelPasteQueue.cpp, AppModel.cpp).
    struct Operations {
        std::function<void(QueuedClipUse use)> useNextQueuedClip;
        std::function<void(int count)> addRecentCopiesToPasteQueue;
        std::function<void()> addSidebarSelectionToPasteQueue;
        std::function<void(const QList<ClipListItem>& items)> addToPasteQueue;
        std::function<void(const std::function<void(PasteQueue&)>& change)> modifyPasteQueue;
        std::function<void()> clearPasteQueue;
    };

    explicit PasteQueueState(Operations operations, QObject* parent = nullptr);
    ~PasteQueueState() override;

    const PasteQueue& pasteQueue() const { return pasteQueue_; }
    bool isPasteQueueExpanded() const { return isPasteQueueExpanded_; }
    void setPasteQueueExpanded(bool value);
    bool isQueueOperationInFlight() const { return isQueueOperationInFlight_; }
    bool isSidebarPasteInFlight() const { return isSidebarPasteInFlight_; }
    qint64 lastPasteboardWriteToken() const { return lastPasteboardWriteToken_; }

    // The model's operations of the same names (AppModel).
    void useNextQueuedClip(QueuedClipUse use) const;
    void addRecentCopiesToPasteQueue(int count) const;
    void addSidebarSelectionToPasteQueue() const;
    void addToPasteQueue(const QList<ClipListItem>& items) const;
    void modifyPasteQueue(const std::function<void(PasteQueue&)>& change) const;
    void clearPasteQueue() const;

signals:
    void pasteQueueChanged();
    void isPasteQueueExpandedChanged();
    void isQueueOperationInFlightChanged();
    void isSidebarPasteInFlightChanged();
    void lastPasteboardWriteTokenChanged();

private:
    friend class AppModel;
    // Stores the queue and announces it, also an equal one.
    void setPasteQueue(PasteQueue queue);
    // Changes the queue in place; announces it when `change` returns true.
    void editPasteQueue(const std::function<bool(PasteQueue&)>& change);
    // Store and announce a change; true when the value changed.
    bool setQueueOperationInFlight(bool value);
    bool setSidebarPasteInFlight(bool value);
    // One more write of the model, announced.
    void advanceLastPasteboardWriteToken();

    Operations operations_;
    PasteQueue pasteQueue_;
    bool isPasteQueueExpanded_ = false;
    bool isQueueOperationInFlight_ = false;
    bool isSidebarPasteInFlight_ = false;
    qint64 lastPasteboardWriteToken_ = 0;
};

}  // namespace kavra
