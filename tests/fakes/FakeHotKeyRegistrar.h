#pragma once

#include "Platform/HotKeyRegistrar.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace kavra::test {

// A desktop's hot keys: combinations in `heldByOthers` are refused as in use,
// those in `notInKeymap` fail with kKeyNotInKeymap, those in `failingWith`
// fail with the given status; `reservedByServer` is the keymap's answer to
// isReservedByServer and `keysyms` its unshifted keysym per X keycode; press() delivers a press
// of a registered combination. Main thread.
class FakeHotKeyRegistrar final : public HotKeyRegistrar {
public:
    void setPressHandler(PressHandler handler) override { handler_ = std::move(handler); }
    KeyboardGrabs* grabbingKeyboard() override { return nullptr; }

    void setAskingWindow(std::uint32_t window) override { askingWindow_ = window; }

    HotKeyRegistration registerHotKey(const HotKey& key, std::uint32_t identifier) override {
        attempts.push_back({key, identifier});
        askingWindows.push_back(std::exchange(askingWindow_, 0));
        for (const HotKey& held : heldByOthers)
            if (held == key)
                return {.outcome = HotKeyRegistration::Outcome::inUseByAnotherApp,
                        .status = kServerRefused,
                        .reference = std::nullopt};
        for (const auto& [failing, status] : failingWith)
            if (failing == key)
                return {.outcome = HotKeyRegistration::Outcome::failed, .status = status, .reference = std::nullopt};
        for (const HotKey& missing : notInKeymap)
            if (missing == key)
                return {.outcome = HotKeyRegistration::Outcome::failed,
                        .status = kKeyNotInKeymap,
                        .reference = std::nullopt};
        const std::uint64_t reference = ++lastReference_;
        registered[reference] = {key, identifier};
        return {.outcome = HotKeyRegistration::Outcome::registered, .status = 0, .reference = reference};
    }

    void unregisterHotKey(std::uint64_t reference) override { registered.erase(reference); }

    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t nativeKeycode) const override {
        const auto found = keysyms.find(nativeKeycode);
        if (found == keysyms.end()) return std::nullopt;
        return found->second;
    }
    bool isReservedByServer(const HotKey& key) const override {
        for (const HotKey& reserved : reservedByServer)
            if (reserved == key) return true;
        return false;
    }

    // Presses `key`: true when a registration holds it (the handler was called).
    bool press(const HotKey& key) {
        for (const auto& [reference, entry] : registered) {
            if (entry.key == key) {
                if (handler_) handler_(entry.identifier);
                return true;
            }
        }
        return false;
    }

    struct Entry {
        HotKey key;
        std::uint32_t identifier = 0;
    };
    std::vector<HotKey> heldByOthers;
    std::vector<HotKey> notInKeymap;
    std::vector<std::pair<HotKey, int>> failingWith;
    std::vector<HotKey> reservedByServer;
    std::map<std::uint32_t, std::uint32_t> keysyms;
    std::vector<Entry> attempts;
    // The window each attempt was asked from (setAskingWindow), 0 for none.
    std::vector<std::uint32_t> askingWindows;
    std::map<std::uint64_t, Entry> registered;
    bool hasPressHandler() const { return static_cast<bool>(handler_); }

private:
    std::uint32_t askingWindow_ = 0;
    PressHandler handler_;
    std::uint64_t lastReference_ = 0;
};

}  // namespace kavra::test
