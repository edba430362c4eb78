#pragma once

namespace kavra {

// The process-wide owner of the sidebar panel, as the application model sees
// it. The panel itself comes with the sidebar's windows; until then there is
// never a panel, so the sidebar is never visible. Main thread.
class SidebarManager {
public:
    static SidebarManager& shared();

    bool hasPanel() const { return false; }
    // The panel exists and is visible.
    bool isVisible() const { return false; }

    // The next show was asked for by the global hot key.
    bool nextShowRequestedByHotkey = false;
};

}  // namespace kavra
