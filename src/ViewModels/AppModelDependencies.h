#pragma once

#include "Models/SecurityMode.h"
#include "Services/Clipboard/ClipboardMonitor.h"

#include <QString>

#include <functional>
#include <memory>

namespace kavra {

class AppIconProviding;
class ClipStoring;
class EncryptionManaging;
class ImageTranscoder;
class TextRecognizer;
class LoginItemManaging;
class Pasteboard;
class Workspace;
class MigrationPasswordPromptCoordinating;
class SidebarHotkeyManaging;

// The long-lived services of the application model, named by interface so
// tests can hand in others. The record owns nothing of its own: the single
// instances live for the process; each factory call returns a new object the
// caller owns. Built and read on the main thread.
struct AppModelDependencies {
    // Opens the store at (database file, blob folder). Throws the store's
    // opening error unchanged.
    using ClipStoreFactory =
        std::function<std::shared_ptr<ClipStoring>(const QString& databasePath, const QString& blobsPath)>;
    // A new monitor, not started, calling the handler for each change.
    using ClipboardMonitorFactory = std::function<std::unique_ptr<ClipboardMonitor>(ClipboardMonitor::Handler)>;

    std::shared_ptr<EncryptionManaging> encryptionManager;
    std::shared_ptr<SidebarHotkeyManaging> hotkeyManager;
    std::shared_ptr<SecurityModeManaging> securityModeManager;
    std::shared_ptr<MigrationPasswordPromptCoordinating> migrationCoordinator;
    ClipStoreFactory clipStoreFactory;
    ClipboardMonitorFactory clipboardMonitorFactory;
    std::shared_ptr<LoginItemManaging> loginItemManager;
    // Copy-back and text recognition: the image conversion of the images
    // written back, and the recognizer of captured images (none: nothing is
    // recognized).
    std::shared_ptr<const ImageTranscoder> imageTranscoder{};
    std::shared_ptr<TextRecognizer> textRecognizer{};

    // The record of an ordinary run, over the process-wide instances (the
    // vault first, then the migration window); the hot-key manager is left
    // to the entry, which builds it. The flag does not change the record.
    // Main thread.
    static AppModelDependencies makeLive(bool isUITest);
};

// The desktop's clipboard and windows: one of each for the process, shared
// by capture, copy-back, the sidebar and the shell, so that the change counts
// capture compares are the ones copy-back wrote. Never destroyed. Main thread.
std::shared_ptr<Pasteboard> liveDesktopPasteboard();
std::shared_ptr<Workspace> liveDesktopWorkspace();
// The one renderer of installed applications' icons, shared by the store and
// the desktop's window list. Any thread.
std::shared_ptr<const AppIconProviding> liveAppIconProvider();

}  // namespace kavra
