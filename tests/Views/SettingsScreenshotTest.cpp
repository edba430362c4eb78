// Draws the settings window in both schemes: at General, and General with the
// copy sound on and the login item waiting for approval. With
// KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the pictures are saved there,
// else in a scratch folder.
#include "Views/SettingsFixture.h"

#include "Models/DisplayLanguageScope.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include "Views/ScreenCheck.h"

namespace kavra::test {
namespace {

class SettingsScreenshot : public SettingsTest {
protected:
    DisplayLanguageScope language{AppLanguage::english};
};

TEST_F(SettingsScreenshot, GeneralInBothSchemes) {
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = scratch.path();
    QDir().mkpath(folder);
    struct Scene {
        const char* name;
        bool copySound;
        LoginItemStatus status;
    };
    for (const Scene& scene : {Scene{"settings-general", false, LoginItemStatus::disabled},
                               Scene{"settings-general-sound-approval", true, LoginItemStatus::requiresApproval}}) {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(scene.name), rawValue(mode));
            SCOPED_TRACE(name.toStdString());
            coordinator.reset();
            model.reset();
            QThreadPool::globalInstance()->waitForDone();
            loginItems->setStatus(scene.status);
            makeOpenPlainModel();
            model->setThemeMode(mode);
            model->setCopySoundEnabled(scene.copySound);
            SettingsRootView& page = shownPage();
            const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
            // Under the sound row and the hint the page scrolls a little to show both.
            if (scene.copySound) scrollBar(page)->setValue(140);
            settle();
            ASSERT_TRUE(coordinator->window()->grab().save(file));
            expectDrawnRight(coordinator->window(), name);
            const QImage image(file);
            EXPECT_EQ(image.size(), QSize(800, 600));
            const Theme& theme = mode == ThemeMode::dark ? Theme::dark() : Theme::light();
            EXPECT_EQ(image.pixelColor(190, 596).rgb(), theme.background.rgb());
        }
    }
}

}  // namespace
}  // namespace kavra::test
