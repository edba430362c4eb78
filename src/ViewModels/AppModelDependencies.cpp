/*
 * Assembles the services of an ordinary run. One non-owning pointer to the process-wide encryption
 * manager goes into the record and is also captured by the store factory, so the model and the
 * stores made here work with the same instance. The factories are closures that run only when
 * called, so building the record neither opens a store nor creates a monitor. Password prompts
 * pass through an adapter that picks its target at each call.
 */
#include "ViewModels/AppModelDependencies.h"

#include "Platform/ImageTranscoder.h"
#include "Platform/Workspace.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"
#include "Services/System/LoginItemManager.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"

namespace kavra {
namespace {

// A shared pointer to a process-wide instance, which it does not own.
template <typename Interface, typename Instance>
std::shared_ptr<Interface> unowned(Instance& instance) {
    // An aliasing pointer with an empty owner: get() returns the instance, but there is no
    // reference count and no deleter ever runs. A weak_ptr made from it counts as expired, so
    // lock() gives null.
    return std::shared_ptr<Interface>(std::shared_ptr<void>(), &instance);
}

// The live record's coordinator: the installed window when there is one (the
// shell installs it before it makes the model), else only the presented mark.
class InstalledMigrationPrompt final : public MigrationPasswordPromptCoordinating {
public:
    void present(AppModel& model) override {
        // Looked up on each call instead of being kept, so a window installed after this object
        // was built is still found.
        if (MigrationPasswordPromptCoordinating* window = installed())
            window->present(model);
        else
            windowless_.present(model);
    }
    void dismiss() override {
        if (MigrationPasswordPromptCoordinating* window = installed())
            window->dismiss();
        else
            windowless_.dismiss();
    }

private:
    // Kept as a member so that present and dismiss without a window reach the same object.
    WindowlessMigrationPrompt windowless_;
};

}  // namespace

AppModelDependencies AppModelDependencies::makeLive(const DesktopServices& desktop) {
    auto encryptionManager = unowned<EncryptionManaging>(EncryptionManager::shared());
    auto migrationCoordinator = std::make_shared<InstalledMigrationPrompt>();
    auto iconProvider = desktop.appIconProvider;
    return AppModelDependencies{
        .encryptionManager = encryptionManager,
        .hotkeyManager = {},
        .securityModeManager = std::make_shared<UserDefaultsSecurityModeManager>(),
        .migrationCoordinator = migrationCoordinator,
        .clipStoreFactory =
            [encryptionManager, iconProvider](const QString& databasePath, const QString& blobsPath) {
                return std::shared_ptr<ClipStoring>(
                    std::make_shared<ClipStore>(databasePath, blobsPath, encryptionManager, iconProvider));
            },
        .clipboardMonitorFactory =
            [pasteboard = desktop.pasteboard, workspace = desktop.workspace](ClipboardMonitor::Handler handler) {
                // The stale limit spans three watchdog intervals and thirty polling intervals
                // (15000 / 500 = 30); keep these proportions in mind when changing one value. The
                // workspace is passed as a bare pointer, so it must outlive the monitor's use of
                // it.
                return std::make_unique<ClipboardMonitor>(
                    ClipboardMonitor::Timing{.interval = std::chrono::milliseconds(500),
                                             .watchdogInterval = std::chrono::milliseconds(5000),
                                             .watchdogStaleAfter = std::chrono::milliseconds(15000)},
                    ClipboardMonitor::Sources{.pasteboard = pasteboard,
                                              .workspace = workspace.get(),
                                              .imageTranscoder = makeQtImageTranscoder()},
                    std::move(handler));
            },
        .loginItemManager = std::make_shared<LoginItemManager>(),
        .imageTranscoder = makeQtImageTranscoder(),
    };
}

}  // namespace kavra
