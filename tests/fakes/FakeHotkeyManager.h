#pragma once

#include "Services/Hotkeys/SidebarHotkeyManager.h"

#include <map>
#include <vector>

namespace kavra::test {

// A hot-key manager that records every shortcut it is asked for and answers
// as told: `answer` (true takes the shortcut, false keeps the current one and
// sets `errorOnRefusal` as the registration error). The base rule of allowed
// shortcuts is not applied: the test says what happens. Main thread.
class FakeHotkeyManager final : public SidebarHotkeyManaging {
public:
    SidebarShortcut currentShortcut() const override { return current; }
    std::optional<HotkeyRegistrationError> registrationError() const override { return error; }

    bool updateShortcut(const SidebarShortcut& shortcut) override {
        updates.push_back(shortcut);
        if (!answer) {
            setError(errorOnRefusal);
            return false;
        }
        setError(std::nullopt);
        if (current != shortcut) {
            current = shortcut;
            emit currentShortcutChanged(shortcut);
        }
        return true;
    }

    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t nativeKeycode) const override {
        const auto found = keysyms.find(nativeKeycode);
        if (found == keysyms.end()) return std::nullopt;
        return found->second;
    }

    HotKeyRoute hotKeyRoute() const override { return route; }
    QString assignedKeys() const override { return assigned; }
    QString desktopName() const override { return desktop; }
    QString toggleCommand() const override { return command; }

    // As the desktop would: its service gone, another assignment.
    void setRoute(HotKeyRoute value, const QString& keys = {}) {
        route = value;
        assigned = keys;
        emit hotKeyRouteChanged();
    }

    // As a registration failure at start-up would.
    void setError(std::optional<HotkeyRegistrationError> value) {
        if (error == value) return;
        error = value;
        emit registrationErrorChanged();
    }

    SidebarShortcut current = SidebarShortcut::defaultShortcut();
    std::optional<HotkeyRegistrationError> error;
    bool answer = true;
    std::optional<HotkeyRegistrationError> errorOnRefusal;
    std::vector<SidebarShortcut> updates;
    std::map<std::uint32_t, std::uint32_t> keysyms;
    HotKeyRoute route = HotKeyRoute::grabbed;
    QString assigned;
    QString desktop;
    QString command = QStringLiteral("kavra --toggle-sidebar");
};

}  // namespace kavra::test
