// Every window of the app resolves the theme mode "System" alike, whatever
// the theme it was launched in: launched in Dark, Light or System (then
// Dark) and switched live to System on a desktop with no dark preference,
// the main window, Settings, the sidebar's panel, the preview, the migration
// window and a dialog all draw in the light theme. With KAVRA_SCREENSHOT_DIR
// set (scripts/screenshots) the pictures are saved there.
#include "ViewModels/AppModelFixture.h"

#include "Application/AppSettingsCoordinator.h"
#include "Application/MigrationPasswordPromptCoordinator.h"
#include "Application/PreviewCoordinator.h"
#include "Application/PreviewPanelWindow.h"
#include "Models/DisplayLanguageScope.h"
#include "Models/ThemeMode.h"
#include "Views/MainWindow.h"
#include "Views/ScreenCheck.h"
#include "Views/SidebarPanelWindow.h"
#include "Views/SidebarRootView.h"
#include "Views/Theming.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace kavra::test {
namespace {

// The colour most of a picture is painted in: the window's ground.
QRgb ground(const QImage& picture) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) std::tie(most, best) = std::pair(it.key(), it.value());
    return most;
}

class WindowThemeScreenshot : public AppModelTest {
protected:
    ~WindowThemeScreenshot() override { closeAll(); }

    // The windows as the shell makes them, in the theme mode of the launch:
    // each finds the desktop's scheme on its own.
    void launch(ThemeMode mode) {
        closeAll();
        makeOpenPlainModel();
        model->setUnlocked(true);
        model->setThemeMode(mode);
        main = std::make_unique<MainWindow>(*model);
        // The content's least size: a smaller window scrolls it.
        main->resize(960, 720);
        main->show();
        settle();

        SettingsWindowEnvironment environment;
        environment.general.openUrl = [](const QUrl&) {};
        environment.general.isSystemTrayAvailable = [] { return true; };
        environment.workArea = [] { return QRect(0, 0, 1280, 800); };
        settings = std::make_unique<AppSettingsCoordinator>(std::move(environment));
        settings->setAppModel(model.get());
        settings->showSettings(SettingsTab::general, false);

        sidebar = std::make_unique<SidebarPanelWindow>(*model);
        sidebar->resize(SidebarRootView::defaultPreferredWidth, 760);
        sidebar->show();

        preview = std::make_unique<PreviewCoordinator>(PreviewCoordinatorDependencies{
            .workspace = std::make_shared<FakeWorkspace>(),
            .sidebarVisibleFrame = [] { return std::optional<QRect>(QRect(0, 0, 1280, 800)); },
            .mainWindowVisibleFrame = [] { return std::optional<QRect>(QRect(0, 0, 1280, 800)); },
            .repositionSidebar = [] {},
            .fetchEventDetails = [](AppModel&, std::int64_t, std::function<void(std::optional<ClipListItem>)>) {},
            .timers = clock,
            .languages = &language.manager(),
            .content = {},  // the preview's own
        });
        ClipListItem clip;
        clip.id = 1;
        clip.contentId = 1;
        clip.displayTitle = QStringLiteral("Meeting moved to Thursday 10:30, room 4B.");
        clip.textContent = clip.displayTitle;
        clip.isFullyHydrated = true;
        preview->present(clip, *model, PreviewPresentationOrigin::main);

        migration = std::make_unique<MigrationPasswordPromptCoordinator>();
        model->setMigrationTitle(QStringLiteral("Migrating to Encrypted Mode"));
        model->setNeedsSetup(true);
        migration->present(*model);
        settle();
    }

    void closeAll() {
        if (dialog) delete dialog;
        migration.reset();
        preview.reset();
        sidebar.reset();
        settings.reset();
        main.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // A confirmation over the main window, as the app opens them.
    QMessageBox* openDialog() {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete this clip?"),
                                    QStringLiteral("The clip leaves the history for good."),
                                    QMessageBox::Ok | QMessageBox::Cancel, main.get());
        box->setWindowModality(Qt::WindowModal);
        box->open();
        settle();
        return box;
    }

    // The window is drawn in the light theme from its ground to its texts,
    // and its theme follows the desktop (no scheme of its own forced).
    void expectLight(QWidget* window, const QString& name) {
        ASSERT_NE(window, nullptr) << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        const QPixmap picture = window->grab();
        saveScreenshot(picture, name);
        const QColor painted = ground(picture.toImage().convertToFormat(QImage::Format_RGB32));
        EXPECT_GT(painted.lightnessF(), 0.85) << painted.name().toStdString();
        EXPECT_GT(window->palette().color(QPalette::Window).lightnessF(), 0.85);
        if (qobject_cast<QDialog*>(window) == nullptr) {
            EXPECT_TRUE(themeOfWindow(window) == Theme::light().withPreferredColorScheme(std::nullopt))
                << "not the light theme that follows the desktop";
        }
        expectDrawnRight(window, name);
    }

    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    DisplayLanguageScope language{AppLanguage::english};
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<AppSettingsCoordinator> settings;
    std::unique_ptr<SidebarPanelWindow> sidebar;
    std::unique_ptr<PreviewCoordinator> preview;
    std::unique_ptr<MigrationPasswordPromptCoordinator> migration;
    QPointer<QMessageBox> dialog;
};

TEST_F(WindowThemeScreenshot, ALiveSwitchToSystemDrawsEveryWindowInTheDesktopsScheme) {
    // A launch in System goes to Dark first, and back.
    for (const ThemeMode launched : {ThemeMode::dark, ThemeMode::light, ThemeMode::system}) {
        const QString from = QStringLiteral("system-from-") + rawValue(launched);
        SCOPED_TRACE(from.toStdString());
        launch(launched);
        if (launched == ThemeMode::system) model->setThemeMode(ThemeMode::dark);
        dialog = openDialog();
        model->setThemeMode(ThemeMode::system);
        settle();
        expectLight(main.get(), from + QStringLiteral("-main"));
        expectLight(settings->window(), from + QStringLiteral("-settings"));
        expectLight(sidebar.get(), from + QStringLiteral("-sidebar"));
        expectLight(preview->window(), from + QStringLiteral("-preview"));
        expectLight(migration->window(), from + QStringLiteral("-migration"));
        expectLight(dialog, from + QStringLiteral("-dialog-open-across"));
        delete dialog;
        dialog = openDialog();
        expectLight(dialog, from + QStringLiteral("-dialog"));
        // Opened again, Settings is still in the theme of the others.
        settings->window()->close();
        settle();
        settings->showSettings(SettingsTab::general, false);
        settle();
        expectLight(settings->window(), from + QStringLiteral("-settings-reopened"));
    }
}

}  // namespace
}  // namespace kavra::test
