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

    // Without a panel these do nothing yet; the panel brings their bodies.
    void showSidebar() {}
    void hideSidebar() {}
    void toggleSidebar()
    {
        if (isVisible()) {
            nextShowRequestedByHotkey = false;
            hideSidebar();
        } else {
            showSidebar();
        }
    }
    void toggleSidebarFromHotkey()
    {
        nextShowRequestedByHotkey = true;
        toggleSidebar();
    }
};

}  // namespace kavra
