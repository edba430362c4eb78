// Draws the sidebar's screens in both schemes on a scratch store. With
// KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the pictures are saved
// there, else in a scratch folder.
#include "Views/SidebarFixture.h"

#include "Models/DisplayLanguageScope.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/Components/SidebarSettingsView.h"
#include "Views/ScreenTransition.h"
#include "Views/SidebarUnlockView.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QTemporaryDir>
#include "Views/ScreenCheck.h"
#include "support/Screenshots.h"

namespace kavra::test {
namespace {

using namespace std::chrono_literals;

class SidebarScreenshot : public SidebarTest {
protected:
    struct Scene {
        const char* name;
        std::function<void()> seed;     // before the model opens its store
        std::function<void()> prepare;  // with the sidebar shown
    };

    void lockWith(bool needsSetup, bool needsReauthentication, std::optional<QString> error) {
        model->setUnlocked(false);
        model->setNeedsSetup(needsSetup);
        model->setNeedsReauthentication(needsReauthentication);
        model->setErrorMessage(std::move(error));
    }

    const std::vector<Scene> scenes{
        {"rows", [this] { seedClips(30); },
         [this] {
             loadSidebarRows();
             for (int i = 0; i < 3; ++i) NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionDown);
         }},
        {"context-banner", [this] { seedClips(30); },
         [this] {
             loadSidebarRows();
             ResultsController& results = model->sidebarResults();
             const ClipListItem centre = results.searchResults().value(results.searchResults().size() /
                                                                       2);  // a copy: opening replaces the rows
             results.showHistoryAround(centre, 5, 5, ContextScroll::none);
             for (int i = 0; i < 20 && !results.isShowingContext(); ++i) waitForIdleSidebarList();
         }},
        {"toast",
         {},
         [this] { model->showTransientError(QStringLiteral("Paste failed: the clip is no longer stored.")); }},
        {"unlock-setup", {}, [this] { lockWith(true, false, std::nullopt); }},
        {"unlock-vault-locked",
         {},
         [this] {
             lockWith(false, false,
                      QStringLiteral("Unlock failed: The operation couldn’t be completed. (Authentication failed.)"));
             root->unlockView()->passwordField()->setText(QStringLiteral("secret"));
         }},
        {"unlock-idle-locked", {}, [this] { lockWith(false, true, std::nullopt); }},
        {"migration-hold", {}, [this] { model->setMigrating(true); }},
    };
    DisplayLanguageScope language{AppLanguage::english};

    // Clips copied again and again, so collapsed rows carry duplicate badges
    // (once: the store outlives the models made over it).
    void seedRepeatedClips() {
        if (seeded_) return;
        seeded_ = true;
        const AllowStoreCallOnThisThread seeding;
        ClipStore store(databasePath(SecurityMode::plain),
                        QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName),
                        std::make_shared<PlainEncryptionManager>());
        const QStringList bodies{
            QStringLiteral("Quarterly invoice for the design work, due on the 15th."),
            QStringLiteral("git log --oneline | head"),
            QStringLiteral("https://example.org/docs/getting-started"),
            QStringLiteral("Meeting moved to Thursday 10:30, room 4B."),
        };
        qint64 at = 1'767'225'600'000;  // 2026-01-01 UTC
        for (int round = 0; round < 12; ++round)
            for (int i = 0; i < bodies.size(); ++i)
                store.recordCopy(RecordCopyRequest{.appBundle = QStringLiteral("org.example.texteditor"),
                                                   .appName = QStringLiteral("Text Editor (Nightly Build)"),
                                                   .text = bodies[i],
                                                   .createdAt = at += 60'000});
    }
    bool seeded_ = false;
};

TEST_F(SidebarScreenshot, EveryScreenInBothSchemes) {
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = scratch.path();
    QDir().mkpath(folder);
    for (const Scene& scene : scenes) {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            const QString name = QStringLiteral("sidebar-%1-%2").arg(QLatin1String(scene.name), rawValue(mode));
            SCOPED_TRACE(name.toStdString());
            root.reset();
            model.reset();
            QThreadPool::globalInstance()->waitForDone();  // the last store closes off the main thread
            if (scene.seed) scene.seed();
            makeOpenPlainModel().setThemeMode(mode);
            makeRoot();
            scene.prepare();
            // The pictures are of the end states: past a change of screen and the toast's entrance.
            root->screenTransition()->finish();
            clock->advance(200ms);
            settle();
            const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
            ASSERT_TRUE(root->grab().save(file));
            expectDrawnRight(root.get(), name);

            const QImage image(file);
            EXPECT_EQ(image.size(), QSize(SidebarRootView::defaultPreferredWidth, 760));
        }
    }
}

// The panel stays open while the theme is switched, both ways: each time it
// is drawn right in the new theme.
TEST_F(SidebarScreenshot, ALiveThemeSwitchDrawsThePanelInTheNewTheme) {
    const auto open = [this](ThemeMode mode) {
        root.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        QDir(modeFolder(SecurityMode::plain)).removeRecursively();
        seedClips(30);
        makeOpenPlainModel().setThemeMode(mode);
        makeRoot();
        loadSidebarRows();
        NotificationCenter::shared().post(sidebarCommand::sidebarMoveSelectionDown);
        root->screenTransition()->finish();
        clock->advance(200ms);
        settle();
    };
    open(ThemeMode::light);
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        model->setThemeMode(mode);
        clock->advance(200ms);
        settle();
        const QString name = QStringLiteral("sidebar-live-switch-to-") + rawValue(mode);
        // Drawn right; not compared pixel for pixel with a panel built in the
        // theme: the filter bar's symbol button can keep another tint when the
        // suite ran other windows before (left open).
        expectDrawnRight(root.get(), name);
        saveScreenshot(root->grab(), name);
    }
}

// The narrowest and the widest width Settings offers, with the delete
// actions on and rows that stand for repeated copies: every piece whole.
TEST_F(SidebarScreenshot, TheNarrowestAndWidestWidthsLayOutWhole) {
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = scratch.path();
    QDir().mkpath(folder);
    const std::vector<double>& widths = SidebarSettingsView::widthPresets;
    for (const int width : {int(widths.front()), int(widths.back())}) {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            const QString name = QStringLiteral("sidebar-rows-%1-%2").arg(width).arg(rawValue(mode));
            SCOPED_TRACE(name.toStdString());
            root.reset();
            model.reset();
            QThreadPool::globalInstance()->waitForDone();
            seedRepeatedClips();
            makeOpenPlainModel().setThemeMode(mode);
            makeRoot();
            root->resize(width, 760);
            loadSidebarRows();
            auto* deleteToggle = find<QToolButton>(QStringLiteral("SidebarDeleteToggle"));
            ASSERT_NE(deleteToggle, nullptr);
            deleteToggle->click();
            root->screenTransition()->finish();
            clock->advance(200ms);
            settle();
            const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
            const QImage grabbed = root->grab().toImage();
            ASSERT_TRUE(grabbed.save(file));
            QStringList faults = screenFaults(root.get(), grabbed);
            // The rich placeholder is one line cut at its tail where the field
            // is too narrow for it; at the narrowest width no readable size
            // holds it whole.
            if (width == int(widths.front())) {
                auto* field = find<QLineEdit>(QStringLiteral("SidebarSearchField"));
                ASSERT_NE(field, nullptr);
                const qsizetype cut = faults.removeIf([](const QString& fault) {
                    return fault.startsWith(QStringLiteral("placeholder cut off: SidebarSearchField"));
                });
                EXPECT_LE(cut, 1);
                EXPECT_EQ(field->placeholderText(), QStringLiteral("Search clips... (use @app, AND/OR, \"quotes\")"));
            }
            EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  "
                                          << faults.join(QStringLiteral("\n  ")).toStdString();
            EXPECT_EQ(grabbed.size(), QSize(width, 760));
        }
    }
}

}  // namespace
}  // namespace kavra::test
