#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kavra {

// A key combination in the stored vocabulary (Platform/KeyCodes.h).
struct HotKey {
    std::uint32_t keyCode = 0;
    std::uint64_t modifiersRawValue = 0;
    friend bool operator==(const HotKey&, const HotKey&) = default;
};

// How a registration ended.
struct HotKeyRegistration {
    enum class Outcome {
        registered,
        inUseByAnotherApp,  // another client holds the combination
        failed,             // see `status`
    };
    Outcome outcome = Outcome::failed;
    // 0 when registered; else a negative status of ours (kKeyNotInKeymap, ...).
    int status = 0;
    // Names the registration for unregisterHotKey; set only when registered.
    std::optional<std::uint64_t> reference;
};

// System-wide hot keys: each registered combination is grabbed on the root
// window for as long as it is registered, whatever window is active. Presses
// are delivered to the press handler on the main thread. Not copyable.
class HotKeyRegistrar {
public:
    static constexpr int kKeyNotInKeymap = -1;  // no key of the current keymap gives it
    static constexpr int kNoDisplay = -2;       // no X display or its keyboard connection is gone
    static constexpr int kServerRefused = -3;   // the server refused for another reason

    // Called with the identifier of the pressed registration. Main thread.
    using PressHandler = std::function<void(std::uint32_t identifier)>;

    virtual ~HotKeyRegistrar() = default;
    HotKeyRegistrar() = default;
    HotKeyRegistrar(const HotKeyRegistrar&) = delete;
    HotKeyRegistrar& operator=(const HotKeyRegistrar&) = delete;

    // Installs the press handler (replacing an earlier one). Main thread.
    virtual void setPressHandler(PressHandler handler) = 0;
    // Grabs the combination; the registrations before stay in force. Main thread.
    virtual HotKeyRegistration registerHotKey(const HotKey& key, std::uint32_t identifier) = 0;
    // Releases a registration; unknown references are ignored. Main thread.
    virtual void unregisterHotKey(std::uint64_t reference) = 0;
};

}  // namespace kavra
