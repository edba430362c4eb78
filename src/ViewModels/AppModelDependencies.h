#pragma once

#include "Models/SecurityMode.h"
#include "Platform/DesktopServices.h"
#include "Services/Clipboard/ClipboardMonitor.h"

#include <QString>

#include <functional>
#include <memory>

namespace kavra {

class ClipStoring;
class EncryptionManaging;
class ImageTranscoder;
class TextRecognizer;
class LoginItemManaging;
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
    // vault first, then the migration window) and the entry's desktop: its
    // clipboard and window list feed the monitor, its icons the store. The
    // hot-key manager and the text recognizer are left to the entry, which
    // builds them. Main thread.
    static AppModelDependencies makeLive(const DesktopServices& desktop);
};

}  // namespace kavra
