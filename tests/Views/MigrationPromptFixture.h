#pragma once

// The migration window over the real model, stores and vault (small key
// rounds) on scratch folders, with a coordinator of its own that the model
// presents through. Every store is gated: a failure or a hold can be armed
// for a folder before the model opens it.

#include "ViewModels/AppModelFixture.h"
#include "fakes/FakeSystemAppearance.h"
#include "support/PumpEvents.h"

#include "Application/MigrationPasswordPromptCoordinator.h"
#include "Views/MigrationPasswordPrompt.h"
#include "Views/MigrationProgressCard.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace kavra::test {

// `count` text clips written into a plain history database, as an earlier
// run left them.
inline void seedPlainClips(const QString& database, const QString& blobs, int count) {
    const AllowStoreCallOnThisThread setUp;
    ClipStore store(database, blobs, std::make_shared<PlainEncryptionManager>());
    QList<MigratableClip> clips;
    for (int i = 0; i < count; ++i) {
        MigratableClip clip;
        clip.text = QStringLiteral("clip number %1").arg(i);
        MigratableEvent copy;
        copy.time = 1000 + i;
        clip.events = {copy};
        clips.append(clip);
    }
    for (qsizetype from = 0; from < clips.size(); from += 400) store.importBatch(clips.mid(from, 400), 1);
}

class MigrationPromptTest : public AppModelTest {
protected:
    ~MigrationPromptTest() override {
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        coordinator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static const inline QString password = QStringLiteral("correct horse");

    // What happens to the store of a mode's folder as soon as it opens.
    struct Armed {
        std::optional<std::string> failing = std::nullopt;  // this operation's next call throws
        std::optional<std::string> held = std::nullopt;     // this operation's next call waits at the gate
    };

    AppModelOptions gatedOptions() {
        AppModelOptions given = options();
        auto vaultInterface = std::shared_ptr<EncryptionManaging>(vault);
        given.dependencies->migrationCoordinator =
            std::shared_ptr<MigrationPasswordPromptCoordinating>(std::shared_ptr<void>(), coordinator.get());
        given.dependencies->clipStoreFactory = [this, vaultInterface](const QString& databasePath,
                                                                      const QString& blobsPath) {
            auto gated =
                std::make_shared<GatedStore>(std::make_shared<ClipStore>(databasePath, blobsPath, vaultInterface));
            const QString folder = QFileInfo(databasePath).absolutePath();
            const Armed armed = armedFor.take(folder);
            if (armed.failing)
                gated->failNext(*armed.failing, ClipStoreError(ClipStoreErrorCode::step, QStringLiteral("injected")));
            if (armed.held) gated->hold(*armed.held);
            gates[folder] = gated;
            return std::shared_ptr<ClipStoring>(gated);
        };
        return given;
    }
    std::shared_ptr<GatedStore> gate(SecurityMode mode) { return gates.value(modeFolder(mode)).lock(); }
    void arm(SecurityMode mode, Armed armed) { armedFor[modeFolder(mode)] = std::move(armed); }

    // A plain history of `count` clips, opened by a model that presents
    // through this test's coordinator.
    AppModel& makeSeededPlainModel(int count) {
        seedPlainClips(databasePath(SecurityMode::plain),
                       QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName), count);
        SecurityModeManager::set(SecurityMode::plain);
        if (!coordinator) makeCoordinator();
        AppModel& opened = makeModel(gatedOptions());
        EXPECT_NE(opened.store(), nullptr);
        return opened;
    }

    void makeCoordinator() {
        coordinator =
            std::make_unique<MigrationPasswordPromptCoordinator>(MigrationPromptEnvironment{.appearance = appearance});
    }

    // The switch to encrypted up to the form (the window shown).
    void startSwitchToEncrypted() {
        model->switchToEncryptedMode();
        ASSERT_TRUE(pumpUntil([&] { return model->needsSetup() && coordinator->window(); }))
            << model->errorMessageText().toStdString();
    }
    // Types the password twice and presses "Create & Encrypt".
    void submit(const QString& typed, const QString& confirmation) {
        MigrationPasswordPrompt* shown = prompt();
        ASSERT_NE(shown, nullptr);
        shown->passwordField()->setText(typed);
        shown->confirmField()->setText(confirmation);
        shown->createButton()->click();
    }
    // A plain history of `count` clips switched to encrypted through the form.
    void switchToEncryptedThroughTheWindow(int count) {
        makeSeededPlainModel(count);
        startSwitchToEncrypted();
        submit(password, password);
        settleMigration();
    }

    // Drops the model, the window and every folder and vault item, for a
    // case that starts again from nothing.
    void startOver() {
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        coordinator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        vault->clearVault();
        vault->setMode(SecurityMode::plain);
    }

    MigrationPasswordPrompt* prompt() const { return coordinator ? coordinator->prompt() : nullptr; }
    MigrationProgressCard* card() const { return prompt() ? prompt()->card() : nullptr; }
    bool windowShown() const { return coordinator && coordinator->window() && coordinator->window()->isVisible(); }
    static QList<QWidget*> migrationWindows() {
        QList<QWidget*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("MigrationPasswordWindow") && widget->isVisible())
                found << widget;
        return found;
    }

    std::shared_ptr<FakeSystemAppearance> appearance = std::make_shared<FakeSystemAppearance>();
    std::unique_ptr<MigrationPasswordPromptCoordinator> coordinator;
    QHash<QString, Armed> armedFor;
    QHash<QString, std::weak_ptr<GatedStore>> gates;
};

}  // namespace kavra::test
