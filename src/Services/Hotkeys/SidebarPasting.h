#pragma once

#include "Platform/Workspace.h"

#include <functional>
#include <optional>

namespace kavra {

// One automatic paste into another application.
struct SidebarPasteRequest {
    // None: the destination capturePasteDestination() gives at the call.
    std::optional<RunningApplication> destination;
    // Asked before each step; true ends the paste through onFailure.
    std::function<bool()> shouldAbort;
    std::function<void()> onFailure;
    // Runs only after the paste keystroke was posted.
    std::function<void()> completion;
};

// What the paste operations (queue, sidebar) need of the sidebar: where a
// paste goes, and the paste itself. SidebarManager is the live one; tests
// hand the model a fake. Main thread.
class SidebarPasting {
public:
    virtual ~SidebarPasting() = default;

    // The active application when it is not this process, else the
    // application in front before the sidebar last showed; none when neither
    // is known. No side effects.
    virtual std::optional<RunningApplication> capturePasteDestination() const = 0;

    // Hides the sidebar, brings the destination back and posts Ctrl+V.
    // Calls exactly one of onFailure and completion, possibly later.
    virtual void pasteAndHide(SidebarPasteRequest request) = 0;

    // Whether a paste waits for the user's answer to the desktop's question
    // (its consent to our keys): the paste's own time bound is the user's then.
    virtual bool isWaitingForConsent() const { return false; }
};

}  // namespace kavra
