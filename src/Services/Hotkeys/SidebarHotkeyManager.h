#pragma once

#include "Services/Hotkeys/SidebarShortcut.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace kavra {

// The global hot key of the sidebar as the application model sees it.
// Main thread.
class SidebarHotkeyManaging {
public:
    virtual ~SidebarHotkeyManaging() = default;

    virtual SidebarShortcut currentShortcut() const = 0;
    // Calls `receiver` with the current shortcut and then with every change,
    // each delivery queued on the main thread, until `context` is destroyed.
    virtual void observeShortcut(QObject* context, std::function<void(const SidebarShortcut&)> receiver) = 0;
};

// The process-wide hot-key manager. For now it holds the default shortcut and
// registers nothing; the key registration and the stored shortcut come with
// the sidebar panel.
class SidebarHotkeyManager final : public SidebarHotkeyManaging {
public:
    static SidebarHotkeyManager& shared();

    SidebarShortcut currentShortcut() const override { return shortcut_; }
    void observeShortcut(QObject* context, std::function<void(const SidebarShortcut&)> receiver) override;

    // Replaces the shortcut and tells the observers.
    void setShortcut(const SidebarShortcut& shortcut);
    // Releases the registration and the press handler; at quit. Nothing is
    // registered yet.
    void shutdown() {}

private:
    struct Observer {
        QPointer<QObject> context;
        std::function<void(const SidebarShortcut&)> receiver;
    };
    void deliver(const Observer& observer) const;

    SidebarShortcut shortcut_ = SidebarShortcut::defaultShortcut();
    std::vector<Observer> observers_;
};

}  // namespace kavra
