// The Privacy section's mode switch end to end: the confirmation, the
// migration window it leads to, and the model's refusal during an export.
#include "Views/MigrationPromptFixture.h"
#include "Views/SettingsFixture.h"

#include "Views/Components/PrivacySettingsView.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMessageBox>
#include <QTest>

namespace kavra::test {
namespace {

// Works with two coordinators: the base fixture's `coordinator` owns the settings window, while
// `prompts` owns the migration window. The model links them. A confirmed switch in the settings
// page goes to the model, which presents its prompt through `prompts`.
class PrivacyModeSwitchTest : public SettingsTest {
protected:
    // The order matters. The settings window goes before the model it shows, and the model before
    // `prompts`, which it reaches through a pointer that owns nothing. Work on the global pool is
    // waited for in between. The last call carries out pending deleteLater() requests, as no event
    // loop runs after the test to do so.
    ~PrivacyModeSwitchTest() override {
        coordinator.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        prompts.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A plain history of `count` clips whose model presents the migration
    // window through this test's coordinator.
    void makeSeededModel(int count) {
        // The clips and the mode are in place before the model is made, so it opens a history that
        // is already filled.
        seedPlainClips(databasePath(SecurityMode::plain),
                       QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName), count);
        SecurityModeManager::set(SecurityMode::plain);
        prompts =
            std::make_unique<MigrationPasswordPromptCoordinator>(MigrationPromptEnvironment{.appearance = appearance});
        AppModelOptions given = options();
        // This shared_ptr constructor pairs an empty owner with a raw pointer. It never deletes
        // the coordinator, so `prompts` stays the only owner and must outlive the model.
        given.dependencies->migrationCoordinator =
            std::shared_ptr<MigrationPasswordPromptCoordinating>(std::shared_ptr<void>(), prompts.get());
        makeModel(std::move(given));
        ASSERT_NE(model->store(), nullptr);
    }
    PrivacySettingsView& open() {
        shownPage(SettingsTab::privacy);
        auto* view = find<PrivacySettingsView>(QStringLiteral("PrivacySettingsView"));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    QPushButton* modeButton() { return find<QPushButton>(QStringLiteral("SwitchSecurityModeButton")); }
    // Gives null when the click opened no confirmation, so callers assert on the result before
    // using the box.
    QMessageBox* askToSwitch(PrivacySettingsView& view) {
        modeButton()->click();
        settle();
        return view.openConfirmation();
    }
    // Every file under the data root with its content's digest.
    QMap<QString, QByteArray> storageFolders() const {
        // Keyed by path, so comparing two of these maps shows a file added, removed or renamed as
        // well as one whose bytes changed. Both modes' folders are read, and hidden files count
        // too. A file that can't be opened is left out.
        QMap<QString, QByteArray> files;
        for (const SecurityMode mode : {SecurityMode::plain, SecurityMode::encrypted}) {
            QDirIterator it(modeFolder(mode), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly))
                    files.insert(file.fileName(), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
            }
        }
        return files;
    }
    QStringList rowTitles() {
        QStringList titles;
        // The object name is "SettingsRow_" and the title. Dropping those 12 characters turns
        // "SettingsRow_Auto-Lock" into "Auto-Lock".
        for (SettingsRow* row : coordinator->window()->findChildren<SettingsRow*>())
            if (row->isVisibleTo(coordinator->window())) titles << row->objectName().mid(12);
        return titles;
    }

    std::unique_ptr<MigrationPasswordPromptCoordinator> prompts;
};

TEST_F(PrivacyModeSwitchTest, ToEncryptedThroughTheMigrationWindowAndBack) {
    makeSeededModel(200);
    PrivacySettingsView& view = open();
    settle();
    // Taken after the page has settled, so whatever opening it writes belongs to the baseline.
    const QMap<QString, QByteArray> before = storageFolders();
    // Both ways to decline, the Cancel button and then Escape, must leave the mode alone and open
    // no migration window. The digests are compared once, after both.
    for (const bool escape : {false, true}) {
        QMessageBox* box = askToSwitch(view);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(QStringLiteral("Encrypted"))) << box->text().toStdString();
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->findChild<QPushButton*>(QStringLiteral("ConfirmCancelButton"))->click();
        settle();
        EXPECT_EQ(model->currentMode(), SecurityMode::plain);
        EXPECT_EQ(prompts->window(), nullptr);
    }
    EXPECT_EQ(storageFolders(), before);

    QMessageBox* box = askToSwitch(view);
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>(QStringLiteral("ConfirmDestructiveButton"))->click();
    // No password exists yet, so the prompt has to appear while the model reports that it needs
    // setup. A timeout prints the model's own error.
    ASSERT_TRUE(pumpUntil([&] { return prompts->prompt() && model->needsSetup(); }))
        << model->errorMessageText().toStdString();
    MigrationPasswordPrompt* prompt = prompts->prompt();
    prompt->passwordField()->setText(QStringLiteral("correct horse"));
    prompt->confirmField()->setText(QStringLiteral("correct horse"));
    prompt->createButton()->click();
    settleMigration();
    ASSERT_FALSE(model->errorMessage()) << model->errorMessageText().toStdString();
    prompts->prompt()->card()->closeButton()->click();
    settle();
    EXPECT_EQ(prompts->window(), nullptr);
    EXPECT_EQ(model->currentMode(), SecurityMode::encrypted);
    EXPECT_TRUE(model->isUnlocked());
    // The same number as was seeded: no clip lost and none stored twice.
    EXPECT_EQ(storedClips(), 200);
    // The page was opened before the switch and not since, so its label and rows must have
    // followed the model by themselves.
    EXPECT_EQ(modeButton()->text(), QStringLiteral("Switch to Plain"));
    EXPECT_TRUE(rowTitles().contains(QStringLiteral("Auto-Lock")));

    // Back to plain while unlocked: the window opens on the card.
    box = askToSwitch(view);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("Plain"))) << box->text().toStdString();
    box->findChild<QPushButton*>(QStringLiteral("ConfirmDestructiveButton"))->click();
    ASSERT_TRUE(pumpUntil([&] { return prompts->prompt() != nullptr; }));
    // No password is asked for in this direction, so the migration runs without filling in any
    // field.
    EXPECT_EQ(prompts->prompt()->face(), MigrationPasswordPrompt::Face::card);
    settleMigration();
    ASSERT_FALSE(model->errorMessage()) << model->errorMessageText().toStdString();
    prompts->prompt()->card()->closeButton()->click();
    settle();
    EXPECT_EQ(model->currentMode(), SecurityMode::plain);
    EXPECT_EQ(storedClips(), 200);
    EXPECT_EQ(modeButton()->text(), QStringLiteral("Switch to Encrypted"));
    EXPECT_FALSE(rowTitles().contains(QStringLiteral("Auto-Lock")));
}

TEST_F(PrivacyModeSwitchTest, DuringAnExportTheSwitchIsRefusedInTheBanner) {
    makeSeededModel(3);
    PrivacySettingsView& view = open();
    // The flag doesn't stop the confirmation from opening. The refusal comes only after the user
    // confirms, as an error message on the model, with no migration window.
    model->setDataTransferInProgress(true);
    QMessageBox* box = askToSwitch(view);
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>(QStringLiteral("ConfirmDestructiveButton"))->click();
    settle();
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Finish import or export before switching modes."));
    EXPECT_EQ(model->currentMode(), SecurityMode::plain);
    EXPECT_EQ(prompts->window(), nullptr);
    model->setDataTransferInProgress(false);
}

}  // namespace
}  // namespace kavra::test
