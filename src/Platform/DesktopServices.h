#pragma once

#include <memory>

namespace kavra {

class AccessibilityPermission;
class AppIconProviding;
class DesktopNotifier;
class HotKeyRegistrar;
class InstalledApplications;
class KeyCapture;
class KeystrokeSynthesizer;
class Pasteboard;
class PointerPressMonitor;
class Workspace;

// The desktop as the application uses it: made once by the entry and handed
// down to capture, copy-back, the sidebar, the preview, the result lists and
// the shell. One clipboard for all of them, so that the change counts capture
// compares are the ones copy-back wrote; one window list, whose activation
// reports the sidebar and the preview both read. Members may be empty where a
// test has no use for them. Built and handed out on the main thread.
struct DesktopServices {
    std::shared_ptr<Pasteboard> pasteboard = nullptr;
    std::shared_ptr<Workspace> workspace = nullptr;
    // Installed applications' icons, for the store, the window list, the rows
    // and the preview's header. Any thread.
    std::shared_ptr<const AppIconProviding> appIconProvider = nullptr;
    // The installed applications, for the "@" filter. Any thread.
    std::shared_ptr<const InstalledApplications> installedApplications = nullptr;
    // Whether synthesized input may reach other applications.
    std::shared_ptr<AccessibilityPermission> accessibility = nullptr;
    // The global hot key and the sidebar's key capture: one keyboard client
    // (both empty without a usable display).
    std::shared_ptr<HotKeyRegistrar> hotKeys = nullptr;
    std::shared_ptr<KeyCapture> keyCapture = nullptr;
    std::shared_ptr<KeystrokeSynthesizer> keystrokes = nullptr;
    std::shared_ptr<PointerPressMonitor> pointerPresses = nullptr;
    // Messages on the desktop while no window of ours shows them.
    std::shared_ptr<DesktopNotifier> notifier = nullptr;
};

}  // namespace kavra
