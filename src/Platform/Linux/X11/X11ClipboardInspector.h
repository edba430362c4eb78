#pragma once

// Private to the X11 clipboard backend: includes no xcb header.

#include "Platform/Pasteboard.h"

#include <memory>

namespace kavra {

// Reads everything the CLIPBOARD owner offers, for the pasteboard inspector,
// on an xcb connection and thread of its own (made at the first inspection),
// so that a slow owner holds back no capture and the GUI thread stays free
// to answer when we own the clipboard. Follows Pasteboard::inspect(). Not
// copyable.
class X11ClipboardInspector {
public:
    X11ClipboardInspector();
    // Stops and joins the thread; an inspection in progress ends without its
    // onFinished, and queued ones are dropped.
    ~X11ClipboardInspector();
    X11ClipboardInspector(const X11ClipboardInspector&) = delete;
    X11ClipboardInspector& operator=(const X11ClipboardInspector&) = delete;

    // Queues an inspection of the owner at `changeCount`. Any thread.
    void inspect(std::int64_t changeCount, PasteboardInspectionRequest request);

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace kavra
