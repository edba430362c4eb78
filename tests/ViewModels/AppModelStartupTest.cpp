/*
 * Checks what a new model makes of the preference, databases and vault it finds: which mode it
 * takes, whether a store opens, which screen comes first and whether the clipboard is monitored.
 * The model decides this while it is being built, so a test lays out its folders and settings
 * first and then calls makeModel. Folders, preferences and vault belong to the fixture and outlive
 * a model, so tests that build several models clear away what the earlier one left. Further tests
 * cover storage that cannot be opened, the rights of new folders, the shortcut text and the main
 * list's first search.
 */
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/ResultsTestSupport.h"
#include "fakes/FakeHotkeyManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sys/stat.h>

using namespace kavra;
using namespace kavra::test;

// The table names only what differs from a row's defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// One launch: what is there beforehand, then what the model must look like. The initialisers below
// name their fields, and C++ wants those names in the order of declaration, so a new field has to
// be slotted into the rows at its own place.
struct StartupCase {
    const char* name;
    // Before the launch.
    std::optional<QString> storedMode;  // raw "SecurityMode"
    bool plainDatabase = false;
    bool encryptedDatabase = false;
    bool vault = false;
    bool onboardingCompleted = false;
    // After construction.
    SecurityMode mode;
    bool storeOpen;
    // Left empty when no storage is opened, and then dbPath() has to be empty as well.
    std::optional<SecurityMode> openedFolder;
    bool unlocked;
    bool showOnboarding;
    bool showModePicker;
    bool monitoring;
    std::optional<QString> storedModeAfter;
};

}  // namespace

// Databases found on disk outweigh the stored preference: stored plain with just an encrypted
// database and its vault opens encrypted, and the preference is rewritten to match. An encrypted
// database or preference without a vault leads to the mode choice instead of a store. An unknown
// preference counts as plain and is left as it was.
TEST_F(AppModelTest, StartupResolvesTheModeAndTheFirstScreen) {
    const QString plain = QStringLiteral("plain");
    const QString encrypted = QStringLiteral("encrypted");
    // Unlocked and open are separate things. A first launch is unlocked with no store, while
    // encrypted storage is open but still locked. Monitoring is expected in just those rows where
    // a plain store is open. A row that leaves out storedModeAfter expects no stored preference at
    // the end, even if it began with one, as in "stored encrypted without a vault".
    const std::vector<StartupCase> cases = {
        {.name = "first launch, nothing stored: the walkthrough",
         .mode = SecurityMode::plain,
         .storeOpen = false,
         .unlocked = true,
         .showOnboarding = true,
         .showModePicker = false,
         .monitoring = false},
        {.name = "first launch after the walkthrough: the mode choice",
         .onboardingCompleted = true,
         .mode = SecurityMode::plain,
         .storeOpen = false,
         .unlocked = true,
         .showOnboarding = false,
         .showModePicker = true,
         .monitoring = false},
        {.name = "first launch, plain database found",
         .plainDatabase = true,
         .mode = SecurityMode::plain,
         .storeOpen = true,
         .openedFolder = SecurityMode::plain,
         .unlocked = true,
         .showOnboarding = false,
         .showModePicker = false,
         .monitoring = true,
         .storedModeAfter = plain},
        {.name = "first launch, encrypted database and vault found",
         .encryptedDatabase = true,
         .vault = true,
         .mode = SecurityMode::encrypted,
         .storeOpen = true,
         .openedFolder = SecurityMode::encrypted,
         .unlocked = false,
         .showOnboarding = false,
         .showModePicker = false,
         .monitoring = false,
         .storedModeAfter = encrypted},
        {.name = "first launch, encrypted database without a vault: the mode choice",
         .encryptedDatabase = true,
         .mode = SecurityMode::plain,
         .storeOpen = false,
         .unlocked = false,
         .showOnboarding = false,
         .showModePicker = true,
         .monitoring = false},
        {.name = "first launch, both databases: encrypted wins",
         .plainDatabase = true,
         .encryptedDatabase = true,
         .vault = true,
         .mode = SecurityMode::encrypted,
         .storeOpen = true,
         .openedFolder = SecurityMode::encrypted,
         .unlocked = false,
         .showOnboarding = false,
         .showModePicker = false,
         .monitoring = false,
         .storedModeAfter = encrypted},
        {.name = "stored plain, only the encrypted database",
         .storedMode = plain,
         .encryptedDatabase = true,
         .vault = true,
         .mode = SecurityMode::encrypted,
         .storeOpen = true,
         .openedFolder = SecurityMode::encrypted,
         .unlocked = false,
         .showOnboarding = false,
         .showModePicker = false,
         .monitoring = false,
         .storedModeAfter = encrypted},
        {.name = "stored encrypted, only the plain database",
         .storedMode = encrypted,
         .plainDatabase = true,
         .mode = SecurityMode::plain,
         .storeOpen = true,
         .openedFolder = SecurityMode::plain,
         .unlocked = true,
         .showOnboarding = false,
         .showModePicker = false,
         .monitoring = true,
         .storedModeAfter = plain},
        {.name = "stored plain, no database: a fresh one",
         .storedMode = plain,
         .mode = SecurityMode::plain,
         .storeOpen = true,
         .openedFolder = SecurityMode::plain,
         .unlocked = true,
         .showOnboarding = false,
         .showModePicker = false,
         .monitoring = true,
         .storedModeAfter = plain},
        {.name = "stored encrypted with a vault, no database: a fresh one",
         .storedMode = encrypted,
         .vault = true,
         .mode = SecurityMode::encrypted,
         .storeOpen = true,
         .openedFolder = SecurityMode::encrypted,
         .unlocked = false,
         .showOnboarding = false,
         .showModePicker = false,
         .monitoring = false,
         .storedModeAfter = encrypted},
        {.name = "stored encrypted without a vault: the mode choice",
         .storedMode = encrypted,
         .mode = SecurityMode::plain,
         .storeOpen = false,
         .unlocked = false,
         .showOnboarding = false,
         .showModePicker = true,
         .monitoring = false},
        {.name = "unknown stored value: plain, and no first launch",
         .storedMode = QStringLiteral("paranoid"),
         .mode = SecurityMode::plain,
         .storeOpen = true,
         .openedFolder = SecurityMode::plain,
         .unlocked = true,
         .showOnboarding = false,
         .showModePicker = false,
         .monitoring = true,
         .storedModeAfter = QStringLiteral("paranoid")},
    };

    for (const StartupCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The old model goes before its folders are deleted, so that it does not keep a store open
        // in them.
        model.reset();
        // Work already handed to the global pool may still be using those folders, so it is
        // allowed to finish first.
        QThreadPool::globalInstance()->waitForDone();
        defaults().clear();
        QDir(modeFolder(SecurityMode::plain)).removeRecursively();
        QDir(modeFolder(SecurityMode::encrypted)).removeRecursively();
        vault->clearVault();
        vault->setMode(SecurityMode::plain);
        // Written as a raw string and not through SecurityModeManager::set, so that a row can also
        // store a value that is no mode at all.
        if (row.storedMode) defaults().setString(SecurityModeManager::kPreferenceKey, *row.storedMode);
        if (row.onboardingCompleted) defaults().setBool(AppModel::onboardingCompletedKey, true);
        // The databases are seeded after the folders were removed above; the other way round they
        // would be gone before the launch.
        if (row.plainDatabase) seedDatabase(SecurityMode::plain);
        if (row.encryptedDatabase) seedDatabase(SecurityMode::encrypted);
        if (row.vault) createVault();
        monitorsMade = 0;

        // From here to the end of the loop body this reference hides the fixture's pointer of the
        // same name, which is the one reset at the top.
        AppModel& model = makeModel();

        EXPECT_EQ(model.securityMode(), row.mode);
        EXPECT_EQ(model.store() != nullptr, row.storeOpen);
        EXPECT_EQ(model.isUnlocked(), row.unlocked);
        // Holds for the rows without a vault too, since those open no encrypted store and show the
        // mode choice instead.
        EXPECT_FALSE(model.needsSetup());
        EXPECT_EQ(model.showOnboarding(), row.showOnboarding);
        EXPECT_EQ(model.showModePicker(), row.showModePicker);
        EXPECT_EQ(model.monitor() != nullptr, row.monitoring);
        // Differs from the model's own flag: on a first launch the model is unlocked, yet the main
        // list stays locked because there is no store to search.
        EXPECT_EQ(model.mainResults().isUnlocked(), row.monitoring);  // the first search runs in plain mode only
        EXPECT_EQ(defaults().stringValue(SecurityModeManager::kPreferenceKey), row.storedModeAfter);
        EXPECT_EQ(model.errorMessage(), std::nullopt);
        EXPECT_EQ(vault->isEncryptedMode(), row.mode == SecurityMode::encrypted);
        if (row.openedFolder)
            EXPECT_EQ(model.dbPath(), databasePath(*row.openedFolder));
        else
            EXPECT_EQ(model.dbPath(), std::nullopt);
    }
}

// A launch does not lead here, as a stored encrypted mode without a vault ends at the mode choice.
// The test therefore starts plain, switches the preference and the vault by hand, and opens the
// encrypted storage directly.
TEST_F(AppModelTest, EncryptedStorageOpenedWithoutAVaultNeedsSetup) {
    SecurityModeManager::set(SecurityMode::plain);
    AppModel& model = makeModel();
    SecurityModeManager::set(SecurityMode::encrypted);
    vault->setMode(SecurityMode::encrypted);

    model.configureEnvironment(SecurityMode::encrypted);
    EXPECT_NE(model.store(), nullptr);
    EXPECT_FALSE(model.isUnlocked());
    EXPECT_TRUE(model.needsSetup());
    EXPECT_EQ(model.monitor(), nullptr);  // the old monitor was stopped and dropped
}

TEST_F(AppModelTest, BadStorageLosesNothingAndLeavesNoStore) {
    // Builds a model over the bad path and checks that the failure is reported and the file is
    // left byte for byte as it was. In both cases below the path is an ordinary file, so it can be
    // read before and after.
    const auto expectFailure = [&](const QString& badPath) {
        QFile file(badPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        SecurityModeManager::set(SecurityMode::plain);
        AppModel& model = makeModel();

        EXPECT_EQ(model.store(), nullptr);
        EXPECT_EQ(model.monitor(), nullptr);
        EXPECT_EQ(monitorsMade, 0);
        // The lines below dereference the optional, so the test must stop here if there is no
        // message.
        ASSERT_TRUE(model.errorMessage());
        EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Failed to open environment: ")))
            << model.errorMessage()->toStdString();
        // The fixed opening has to be followed by an actual reason.
        EXPECT_GT(model.errorMessage()->size(), QStringLiteral("Failed to open environment: ").size());
        QFile after(badPath);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
    };

    {
        SCOPED_TRACE("random bytes as the database");
        ASSERT_TRUE(QDir().mkpath(modeFolder(SecurityMode::plain)));
        QFile database(databasePath(SecurityMode::plain));
        ASSERT_TRUE(database.open(QIODevice::WriteOnly));
        QByteArray noise(64 * 1024, '\0');
        // The fixed seed gives the same 64 KiB of noise in every run, so a failure can be
        // repeated.
        QRandomGenerator generator(42);
        for (char& byte : noise) byte = static_cast<char>(generator.bounded(256));
        database.write(noise);
        database.close();
        expectFailure(databasePath(SecurityMode::plain));
        // The path is known to the model even though no store came of it.
        EXPECT_EQ(model->dbPath(), databasePath(SecurityMode::plain));
    }
    // The model is dropped and the folder removed so that a file can take the folder's name in the
    // second case.
    model.reset();
    QDir(modeFolder(SecurityMode::plain)).removeRecursively();
    {
        SCOPED_TRACE("a plain file where the mode folder should be");
        QFile blocker(modeFolder(SecurityMode::plain));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
        blocker.close();
        expectFailure(modeFolder(SecurityMode::plain));
        // The reason must name the folder that could not be used.
        EXPECT_TRUE(model->errorMessage()->contains(QStringLiteral("KavraClipboardManagerPlain")));
    }
}

TEST_F(AppModelTest, NewFoldersArePrivateWhateverTheUmask) {
    // With this mask a folder made with the usual 0777 would come out as 0755, readable by
    // everyone. Ending at 0700 therefore shows that the rights are set on purpose. The mask
    // belongs to the whole process, so the old one is put back straight after the model has
    // opened.
    const mode_t previous = ::umask(022);
    makeOpenPlainModel();
    ::umask(previous);
    const auto privateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& folder :
         {modeFolder(SecurityMode::plain), QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName)}) {
        SCOPED_TRACE(folder.toStdString());
        const QFileInfo info(folder);
        ASSERT_TRUE(info.isDir());
        // Qt reports the current user's rights in flags of their own, next to those of owner,
        // group and others. They are masked out, which leaves the owner's three rights as the sole
        // ones allowed.
        EXPECT_EQ(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                  privateFolder);
    }
}

TEST_F(AppModelTest, ShortcutTextIsSetAtConstructionAndAgainOnTheFirstDelivery) {
    SecurityModeManager::set(SecurityMode::plain);
    AppModel& model = makeModel();
    int changes = 0;
    QObject::connect(&model, &AppModel::currentShortcutDisplayStringChanged, [&] { ++changes; });
    EXPECT_EQ(model.currentShortcutDisplayString(), QStringLiteral("Ctrl+Alt+V"));
    // The first delivery comes through the event loop. It counts as one change although the text
    // stays the same; the text set during construction came before the listener was connected.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.currentShortcutDisplayString(), QStringLiteral("Ctrl+Alt+V"));

    // A later change also reaches the text through the event loop, so events are processed before
    // it is read.
    EXPECT_TRUE(hotkeys->updateShortcut(SidebarShortcut{.keyCode = 49, .modifiersRawValue = SidebarShortcut::superFlag}));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.currentShortcutDisplayString(), QStringLiteral("Super+Space"));
}

// Where keys of ours would do nothing (a Wayland desktop with no shortcut
// service), the footer names the desktop's own way instead of the keys.
TEST(AppModelShortcutTextTest, TheDesktopsOwnWayStandsForKeysThatWouldDoNothing) {
    test::FakeHotkeyManager manager;
    EXPECT_EQ(AppModel::shortcutDisplayString(manager), QStringLiteral("Ctrl+Alt+V"));
    // Keys that the desktop assigns are still shown as keys; the wording changes with the route
    // desktopCommand.
    manager.route = HotKeyRoute::assignedByDesktop;
    EXPECT_EQ(AppModel::shortcutDisplayString(manager), QStringLiteral("Ctrl+Alt+V"));
    // GNOME and KDE Plasma have wordings of their own, another desktop is called by its name, and
    // an empty name falls back to "your desktop's".
    const struct {
        QString desktop;
        QString text;
    } cases[] = {
        {QStringLiteral("GNOME"), QStringLiteral("a custom shortcut in GNOME Settings")},
        {QStringLiteral("KDE Plasma"), QStringLiteral("a custom shortcut in System Settings")},
        {QStringLiteral("Sway"), QStringLiteral("a key bound in Sway's settings")},
        {QString(), QStringLiteral("a key bound in your desktop's settings")},
    };
    manager.route = HotKeyRoute::desktopCommand;
    for (const auto& c : cases) {
        manager.desktop = c.desktop;
        EXPECT_EQ(AppModel::shortcutDisplayString(manager), c.text) << c.desktop.toStdString();
    }
}

// The model drives its two lists: a plain start opens the store unlocked and
// the main list shows the recent history, newest first, read off the GUI thread.
TEST_F(AppModelTest, APlainStartShowsTheRecentHistoryInTheMainList) {
    // Seeds the database through a store of its own, away from the GUI thread. That store is
    // closed when the block ends, before the model opens the same file.
    offGuiThread([&] {
        ClipStore store(databasePath(SecurityMode::plain),
                        QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName),
                        std::make_shared<PlainEncryptionManager>());
        // The stamps are 1000, 2000 and 3000, so "clip 3" is the newest and must head the list.
        for (int i = 1; i <= 3; ++i)
            store.recordCopy({.appName = QStringLiteral("Editor"), .text = QStringLiteral("clip %1").arg(i),
                              .createdAt = 1000 * i});
    });
    AppModel& opened = makeOpenPlainModel();
    ResultsController& main = opened.mainResults();
    EXPECT_TRUE(main.isUnlocked());
    ASSERT_TRUE(pumpUntil([&] {
        // The fixture's clock does not run by itself. It is moved 10 ms in each round so that
        // anything waiting on it gets its turn.
        clock->advance(std::chrono::milliseconds(10));
        return main.searchResults().size() == 3;
    }));
    QStringList titles;
    for (const ClipListItem& item : main.searchResults()) titles << item.displayTitle;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("clip 3"), QStringLiteral("clip 2"), QStringLiteral("clip 1")}));
}
