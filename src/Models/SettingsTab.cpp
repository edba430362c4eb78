/*
 * Maps settings tabs to their raw texts and back; the lookup compares with rawValue(), so the
 * switch is the one table of texts.
 */
#include "Models/SettingsTab.h"

namespace kavra {

QString rawValue(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general: return QStringLiteral("General");
        case SettingsTab::privacy: return QStringLiteral("Privacy");
        case SettingsTab::keyboard: return QStringLiteral("Keyboard");
        case SettingsTab::sidebar: return QStringLiteral("Sidebar");
        case SettingsTab::data: return QStringLiteral("Data");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<SettingsTab> settingsTabFromRaw(const QString& raw) {
    for (SettingsTab tab : allSettingsTabs) {
        if (rawValue(tab) == raw) {
            return tab;
        }
    }
    return std::nullopt;
}

}  // namespace kavra
