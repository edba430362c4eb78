#pragma once

#include "Platform/Pasteboard.h"

#include <QString>

#include <memory>

namespace kavra {

// Reads everything the Wayland clipboard's owner offers, for the pasteboard
// inspector, on a compositor connection and threads of its own (made at the
// first inspection), so that neither a slow owner nor the inspector's work
// on what it is handed holds back the capture's reads or our serving of our
// own copies. Follows Pasteboard::inspect(). Not copyable.
class WaylandClipboardInspector {
public:
    // `socket` as WaylandConnection takes it.
    explicit WaylandClipboardInspector(QString socket);
    // Stops and joins its threads; an inspection in progress ends without its
    // onFinished, and queued ones are dropped.
    ~WaylandClipboardInspector();
    WaylandClipboardInspector(const WaylandClipboardInspector&) = delete;
    WaylandClipboardInspector& operator=(const WaylandClipboardInspector&) = delete;

    // Queues an inspection of the owner at `changeCount`. Any thread.
    void inspect(std::int64_t changeCount, PasteboardInspectionRequest request);

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace kavra
