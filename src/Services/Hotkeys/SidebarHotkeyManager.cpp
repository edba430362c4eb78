#include "Services/Hotkeys/SidebarHotkeyManager.h"

#include <QMetaObject>

#include <algorithm>

namespace kavra {

SidebarHotkeyManager& SidebarHotkeyManager::shared() {
    static SidebarHotkeyManager manager;
    return manager;
}

void SidebarHotkeyManager::observeShortcut(QObject* context, std::function<void(const SidebarShortcut&)> receiver) {
    std::erase_if(observers_, [](const Observer& observer) { return observer.context.isNull(); });
    observers_.push_back(Observer{context, std::move(receiver)});
    deliver(observers_.back());
}

void SidebarHotkeyManager::setShortcut(const SidebarShortcut& shortcut) {
    shortcut_ = shortcut;
    std::erase_if(observers_, [](const Observer& observer) { return observer.context.isNull(); });
    for (const Observer& observer : observers_) deliver(observer);
}

void SidebarHotkeyManager::deliver(const Observer& observer) const {
    if (observer.context.isNull()) return;
    QMetaObject::invokeMethod(
        observer.context.data(), [receiver = observer.receiver, shortcut = shortcut_] { receiver(shortcut); },
        Qt::QueuedConnection);
}

}  // namespace kavra
