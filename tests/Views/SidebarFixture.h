#pragma once

// A sidebar root view over the real model on a scratch plain store, a
// virtual clock, a fake desktop appearance, and fakes for what it asks of
// the panel manager and the other windows (each call recorded).

#include "ViewModels/AppModelFixture.h"
#include "fakes/FakeSystemAppearance.h"

#include "Views/SidebarRootView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <chrono>

namespace kavra::test {

struct SidebarCalls {
    int hide = 0;
    int autoHideModeChanged = 0;
    int beginDrag = 0;
    QList<double> updates;
    QList<double> ends;
    int showSettings = 0;
    int openMainWindow = 0;
    int presentMigrationPrompt = 0;
};

class SidebarTest : public AppModelTest {
protected:
    ~SidebarTest() override { root.reset(); }

    SidebarViewActions recordingActions() {
        return {
            .hideSidebar = [this] { ++calls.hide; },
            .autoHideModeChanged = [this] { ++calls.autoHideModeChanged; },
            .beginDrag = [this] { ++calls.beginDrag; },
            .updateDrag = [this](double x) { calls.updates << x; },
            .endDrag = [this](double x) { calls.ends << x; },
            .showSettings = [this] { ++calls.showSettings; },
            .openMainWindow = [this] { ++calls.openMainWindow; },
            .presentMigrationPrompt = [this] { ++calls.presentMigrationPrompt; },
        };
    }

    // The root view over the model made last (a plain open one when none), shown.
    SidebarRootView& makeRoot(SidebarViewActions actions) {
        if (!model) makeOpenPlainModel();
        root = std::make_unique<SidebarRootView>(
            *model, model->sidebarResults(),
            SidebarRootView::Options{.actions = std::move(actions),
                                     .appearance = appearance,
                                     .paste = [this](SidebarPasteFormat format) { pastes << format; }});
        root->resize(SidebarRootView::defaultPreferredWidth, 760);
        root->show();
        // A shown top-level window focuses its first field; the panel is never
        // activated, so its field starts without the focus.
        root->setFocus();
        settle();
        return *root;
    }
    SidebarRootView& makeRoot() { return makeRoot(recordingActions()); }

    template <typename T = QWidget>
    T* find(const QString& objectName) {
        return root->findChild<T*>(objectName);
    }

    // `count` text clips in the plain store, one minute apart, before the model opens it.
    void seedClips(int count) {
        const AllowStoreCallOnThisThread seeding;
        ClipStore store(databasePath(SecurityMode::plain),
                        QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName),
                        std::make_shared<PlainEncryptionManager>());
        const QStringList bodies{
            QStringLiteral("Quarterly invoice for the design work, due on the 15th."),
            QStringLiteral("git log --oneline | head"),
            QStringLiteral("https://example.org/docs/getting-started"),
            QStringLiteral("Meeting moved to Thursday 10:30, room 4B."),
            QStringLiteral("SELECT id, title FROM notes ORDER BY updated_at DESC;"),
        };
        qint64 at = 1'767'225'600'000;  // 2026-01-01 UTC
        for (int i = 0; i < count; ++i)
            store.recordCopy(RecordCopyRequest{.appBundle = QStringLiteral("org.example.texteditor"),
                                               .appName = QStringLiteral("Text Editor"),
                                               .text = bodies[i % bodies.size()] + QStringLiteral(" #%1").arg(i + 1),
                                               .createdAt = at += 60'000});
    }

    // Serves the clock, the store's workers and events until the sidebar's list is idle.
    void waitForIdleSidebarList() {
        ResultsController& results = model->sidebarResults();
        QElapsedTimer timer;
        timer.start();
        do {
            clock->advance(std::chrono::milliseconds(50));
            QThreadPool::globalInstance()->waitForDone(10);
            settle();
        } while ((results.isLoadingRecents() || results.isSearching()) && timer.elapsed() < 5000);
    }

    // The sidebar's recent rows loaded.
    void loadSidebarRows() {
        model->sidebarResults().setUnlocked(true);
        model->sidebarResults().refreshRecentResults();
        waitForIdleSidebarList();
    }

    // One turn of the timer source: what was queued for "the next turn" runs.
    void turn() {
        clock->advance(std::chrono::milliseconds(0));
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeSystemAppearance> appearance = std::make_shared<FakeSystemAppearance>();
    SidebarCalls calls;
    QList<SidebarPasteFormat> pastes;
    std::unique_ptr<SidebarRootView> root;
};

}  // namespace kavra::test
