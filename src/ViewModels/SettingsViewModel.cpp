/*
 * Stores the new tab before signalling, so slots read it.
 */
#include "ViewModels/SettingsViewModel.h"

namespace kavra {

void SettingsViewModel::setSelectedTab(SettingsTab tab) {
    if (tab == selectedTab_) return;
    selectedTab_ = tab;
    emit selectedTabChanged(tab);
}

}  // namespace kavra
