#pragma once

#include "Services/Hotkeys/SidebarHotkeyManager.h"

#include <optional>
#include <vector>

namespace kavra::test {

// A hot-key manager that remembers every shortcut it is handed. Without a
// scripted refusal it takes each one as the real manager would (reserved
// ones refused); with `refusal` set it refuses the next ones with that error
// (none: refused without an error). Main thread.
class FakeSidebarHotkeyManager final : public SidebarHotkeyManaging {
public:
    struct Refusal {
        std::optional<HotkeyRegistrationError> error;
    };

    SidebarShortcut currentShortcut() const override { return current; }
    std::optional<HotkeyRegistrationError> registrationError() const override { return error; }

    bool updateShortcut(const SidebarShortcut& shortcut) override {
        received.push_back(shortcut);
        if (refusal) {
            error = refusal->error;
            emit registrationErrorChanged();
            return false;
        }
        if (!SidebarShortcut::isShortcutAllowed(shortcut)) {
            error = HotkeyRegistrationError{.kind = HotkeyRegistrationError::Kind::reserved};
            emit registrationErrorChanged();
            return false;
        }
        error.reset();
        emit registrationErrorChanged();
        if (shortcut != current) {
            current = shortcut;
            emit currentShortcutChanged(current);
        }
        return true;
    }

    SidebarShortcut current = SidebarShortcut::defaultShortcut();
    std::optional<HotkeyRegistrationError> error;
    std::optional<Refusal> refusal;
    std::vector<SidebarShortcut> received;
};

}  // namespace kavra::test
