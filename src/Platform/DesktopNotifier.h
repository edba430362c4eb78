#pragma once

#include <QString>

namespace kavra {

// Messages said on the desktop itself, for moments no window of ours shows
// (the sidebar hid as the message came). Never waits. Main thread.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual void notify(const QString& summary, const QString& body) = 0;
};

}  // namespace kavra
