#pragma once

// A model over real folders in a scratch storage root, the real store and the
// real vault over an in-memory secret store, a scratch preferences file, a
// virtual clock and fakes of the platform's sound, reveal and login item.

#include "fakes/FakePasteboard.h"
#include "fakes/FakeWorkspace.h"
#include "fakes/InMemoryLoginItemManager.h"
#include "fakes/InMemorySecretStore.h"
#include "fakes/ManualTimerSource.h"
#include "support/PumpEvents.h"
#include "support/TempDir.h"

#include "Platform/FileRevealing.h"
#include "Platform/ImageTranscoder.h"
#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/SoundPlayer.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Security/EncryptionManager.h"
#include "Services/Storage/ClipStore.h"
#include "Services/System/InstalledAppSuggestionProvider.h"
#include "ViewModels/ResultsTestSupport.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThreadPool>

#include <memory>

namespace kavra::test {

// Sounds by name; every load and every call on a sound is logged.
class FakeSoundPlayer final : public SoundPlayer {
public:
    QStringList known = AppModel::availableCopySounds();
    QStringList log;

    std::unique_ptr<Sound> sound(const QString& name) override {
        log << QStringLiteral("load ") + name;
        if (!known.contains(name)) return nullptr;
        return std::make_unique<LoggedSound>(name, log);
    }

private:
    class LoggedSound final : public Sound {
    public:
        LoggedSound(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
        void setVolume(double volume) override { log_ << QStringLiteral("volume %1 %2").arg(name_).arg(volume); }
        void stop() override { log_ << QStringLiteral("stop ") + name_; }
        void play() override { log_ << QStringLiteral("play ") + name_; }

    private:
        QString name_;
        QStringList& log_;
    };
};

class FakeFileRevealer final : public FileRevealing {
public:
    QStringList revealed;
    void revealFile(const QString& filePath) override { revealed << filePath; }
};

class AppModelTest : public ::testing::Test {
protected:
    AppModelTest() {
        AppModel::setAppSupportOverride(root.path());
        EncryptionManager::Options options;
        options.creationIterations = 1000;
        options.fallbackBaseDir = legacy.path();
        vault = std::make_shared<EncryptionManager>(secrets, std::make_shared<LinuxBiometricAuthenticator>(), options);
    }

    ~AppModelTest() override {
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        AppModel::setAppSupportOverride(std::nullopt);
    }

    UserDefaults& defaults() { return UserDefaults::standard(); }

    QString modeFolder(SecurityMode mode) const {
        return QDir(root.path())
            .filePath(mode == SecurityMode::encrypted ? AppModel::encryptedFolderName : AppModel::plainFolderName);
    }
    QString databasePath(SecurityMode mode) const {
        return QDir(modeFolder(mode)).filePath(AppModel::databaseFileName);
    }

    // A history database in the mode's folder, as an earlier run left it.
    void seedDatabase(SecurityMode mode) {
        const AllowStoreCallOnThisThread setUp;
        ClipStore store(databasePath(mode), QDir(modeFolder(mode)).filePath(AppModel::blobsFolderName),
                        std::make_shared<PlainEncryptionManager>());
    }

    // An encrypted vault with its secret items, left locked.
    void createVault() {
        vault->setMode(SecurityMode::encrypted);
        vault->initializeVault(QStringLiteral("correct horse"));
        vault->lockVault();
    }

    AppModelDependencies dependencies() {
        auto vaultInterface = std::shared_ptr<EncryptionManaging>(vault);
        return AppModelDependencies{
            .encryptionManager = vaultInterface,
            .hotkeyManager = hotkeys,
            .securityModeManager = std::make_shared<UserDefaultsSecurityModeManager>(),
            .migrationCoordinator = std::make_shared<WindowlessMigrationPrompt>(),
            .clipStoreFactory =
                [this, vaultInterface](const QString& databasePath, const QString& blobsPath) {
                    ++storesOpened;
                    return std::shared_ptr<ClipStoring>(
                        std::make_shared<ClipStore>(databasePath, blobsPath, vaultInterface));
                },
            .clipboardMonitorFactory =
                [this](ClipboardMonitor::Handler handler) {
                    ++monitorsMade;
                    return std::make_unique<ClipboardMonitor>(
                        monitorTiming,
                        ClipboardMonitor::Sources{.pasteboard = pasteboard,
                                                  .workspace = &workspace,
                                                  .imageTranscoder = makeQtImageTranscoder()},
                        std::move(handler));
                },
            .loginItemManager = loginItems,
        };
    }

    AppModelOptions options() {
        AppModelOptions options;
        options.dependencies = dependencies();
        options.timerSource = clock;
        options.soundPlayer = sounds;
        options.fileRevealer = revealer;
        options.isMainWindowVisible = [this] { return mainWindowVisible; };
        options.arguments = QStringList{QStringLiteral("kavra")};
        options.appSuggestionProvider = appSuggestions;
        return options;
    }

    // Options whose plain store is wrapped in a GatedStore, handed to `gated`
    // when the model opens it.
    AppModelOptions optionsWithGatedPlainStore(std::shared_ptr<GatedStore>& gated) {
        AppModelOptions given = options();
        given.dependencies->clipStoreFactory = [&gated](const QString& databasePath, const QString& blobsPath) {
            gated = std::make_shared<GatedStore>(
                std::make_shared<ClipStore>(databasePath, blobsPath, std::make_shared<PlainEncryptionManager>()));
            return std::shared_ptr<ClipStoring>(gated);
        };
        return given;
    }

    // Clips the model's open store holds; -1 without one.
    qint64 storedClips() {
        if (!model || !model->store()) return -1;
        const AllowStoreCallOnThisThread inTest;
        return model->store()->countMigrationClips();
    }
    // Lets queued folder work run out, with what each step posts back: a
    // source's removal is its close, the rename, the erase, the final text.
    static void drainStorageFolderWork(AppModel& m) {
        for (int round = 0; round < 3; ++round) {
            m.waitForStorageFolderWork();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }
    // Until a storage switch has ended (either way) and its folder work is done.
    void settleMigration() {
        ASSERT_TRUE(pumpUntil([&] { return model->migrationFinished() && !model->isUnlockInProgress(); }))
            << model->migrationDetail().toStdString();
        drainStorageFolderWork(*model);
    }

    AppModel& makeModel() { return makeModel(options()); }
    AppModel& makeModel(AppModelOptions given) {
        model.reset();
        model = std::make_unique<AppModel>(std::move(given));
        return *model;
    }

    // A plain model with its storage open.
    AppModel& makeOpenPlainModel() {
        SecurityModeManager::set(SecurityMode::plain);
        AppModel& opened = makeModel();
        EXPECT_NE(opened.store(), nullptr) << opened.errorMessageText().toStdString();
        return opened;
    }

    ScratchDefaults scratchDefaults;
    TempDir root;
    TempDir legacy;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<EncryptionManager> vault;
    std::shared_ptr<SidebarHotkeyManager> hotkeys = std::make_shared<SidebarHotkeyManager>();
    std::shared_ptr<InMemoryLoginItemManager> loginItems = std::make_shared<InMemoryLoginItemManager>();
    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    std::shared_ptr<FakeSoundPlayer> sounds = std::make_shared<FakeSoundPlayer>();
    std::shared_ptr<FakeFileRevealer> revealer = std::make_shared<FakeFileRevealer>();
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    FakeWorkspace workspace;
    // Fast enough that a copy is taken in within a test's wait.
    ClipboardMonitor::Timing monitorTiming{.interval = std::chrono::milliseconds(5)};
    // No installed application; the running ones are the fake workspace's.
    std::shared_ptr<InstalledAppSuggestionProvider> appSuggestions =
        std::make_shared<InstalledAppSuggestionProvider>(InstalledAppSuggestionProvider::Options{
            .runningApplications = [this] { return workspace.runningApplications(); },
            .clock = clock});
    bool mainWindowVisible = false;
    int storesOpened = 0;
    int monitorsMade = 0;
    std::unique_ptr<AppModel> model;
};

}  // namespace kavra::test
