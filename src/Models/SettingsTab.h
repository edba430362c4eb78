#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kavra {

// The sections of the settings page, in the order they are shown. The raw
// value is also the English title of the tab. Every run starts with General;
// the selected tab is never stored.
enum class SettingsTab { general, privacy, keyboard, sidebar, data };

inline constexpr std::array<SettingsTab, 5> allSettingsTabs{
    SettingsTab::general, SettingsTab::privacy, SettingsTab::keyboard, SettingsTab::sidebar, SettingsTab::data};

// "General", "Privacy", "Keyboard", "Sidebar" or "Data".
QString rawValue(SettingsTab tab);
// Exactly one of the five raw values (letter case counts); anything else is none.
std::optional<SettingsTab> settingsTabFromRaw(const QString& raw);

}  // namespace kavra
