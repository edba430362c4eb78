#pragma once

#include <QPoint>

#include <functional>

namespace kavra {

// Left and right button presses anywhere on the desktop, whichever window
// they land in, with the pointer's position in root coordinates. Used while
// the sidebar is shown; costs nothing while stopped. Not copyable.
class PointerPressMonitor {
public:
    using Handler = std::function<void(QPoint position)>;

    virtual ~PointerPressMonitor() = default;
    PointerPressMonitor() = default;
    PointerPressMonitor(const PointerPressMonitor&) = delete;
    PointerPressMonitor& operator=(const PointerPressMonitor&) = delete;

    // Starts delivering presses to `handler` on the main thread; replaces an
    // earlier handler. False when the desktop cannot report them. Main thread.
    virtual bool start(Handler handler) = 0;
    // Idempotent. Main thread.
    virtual void stop() = 0;
};

}  // namespace kavra
