#pragma once

#include "Models/SettingsTab.h"

#include <QObject>

namespace kavra {

// The selected tab of the settings page, shared by every page the settings
// window hosts; it outlives the window. Never stored: every run starts on
// General. Main thread.
class SettingsViewModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    SettingsTab selectedTab() const { return selectedTab_; }
    // Emits selectedTabChanged only when the tab differs.
    void setSelectedTab(SettingsTab tab);

signals:
    void selectedTabChanged(kavra::SettingsTab tab);

private:
    SettingsTab selectedTab_ = SettingsTab::general;
};

}  // namespace kavra
