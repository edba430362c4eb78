#pragma once

#include "Platform/PointerPressMonitor.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace kavra {

// Presses of buttons 1 and 3 anywhere, from XInput2 raw button events
// selected on the root window of a connection of its own, read on the main
// thread; the position is the pointer's (QueryPointer) when the event is
// read. Presses over this process's own windows are left out. Main thread.
class X11PointerPressMonitor final : public QObject, public PointerPressMonitor {
    Q_OBJECT
public:
    X11PointerPressMonitor();
    ~X11PointerPressMonitor() override;

    bool start(Handler handler) override;
    void stop() override;

private:
    struct Connection;
    void serveEvents();

    std::unique_ptr<Connection> x_;
    QSocketNotifier* notifier_ = nullptr;
    Handler handler_;
};

}  // namespace kavra
