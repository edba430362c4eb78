// Draws the sidebar's screens in both schemes on a scratch store. With
// KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the pictures are saved
// there, else in a scratch folder.
#include "Views/SidebarFixture.h"

#include "Models/DisplayLanguageScope.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/ScreenTransition.h"
#include "Views/SidebarUnlockView.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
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

}  // namespace
}  // namespace kavra::test
