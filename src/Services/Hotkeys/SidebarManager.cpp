#include "Services/Hotkeys/SidebarManager.h"

namespace kavra {

SidebarManager& SidebarManager::shared() {
    static SidebarManager manager;
    return manager;
}

}  // namespace kavra
