// Draws the walkthrough's welcome, accessibility (as an X11 desktop, a desktop
// that asks the user and one that offers nothing) and copy-sound pages in both
// schemes, 1.5 s after each page appeared, and checks each picture's size
// and background. With KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the
// pictures are saved there, else in a scratch folder.
#include "Views/Onboarding/OnboardingFixture.h"

#include "ViewModels/AppModel.h"
#include "Views/Onboarding/OnboardingPermissionStep.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <functional>

#include <gtest/gtest.h>
#include "Views/ScreenCheck.h"

namespace kavra {
using test::expectDrawnRight;
namespace {

class OnboardingScreenshot : public test::OnboardingTest {};

// Nine scenes in two modes give 18 pictures, each from a new window and model.
TEST_F(OnboardingScreenshot, PagesInBothSchemes) {
    struct Scene {
        const char* name;
        AppLanguage language;
        bool trusted;
        OnboardingStep step;
        std::function<void(OnboardingTest&)> prepare;
        AccessibilityGrant grant;
    };
    // Works as a mark: the loop looks at whether prepare is set and then presses Check Again
    // itself, without calling the function. Scenes with {} hold an empty std::function, which
    // tests false.
    const auto checkAgain = [](OnboardingTest&) {};
    const AccessibilityGrant session = AccessibilityGrant::bySession;
    const AccessibilityGrant portal = AccessibilityGrant::askedByDesktop;
    const Scene scenes[] = {
        {"welcome", AppLanguage::english, false, OnboardingStep::welcome, {}, session},
        {"welcome-ja", AppLanguage::japanese, false, OnboardingStep::welcome, {}, session},
        {"permission-waiting", AppLanguage::english, false, OnboardingStep::permissions, {}, session},
        {"permission-instructions", AppLanguage::english, false, OnboardingStep::permissions, checkAgain, session},
        {"permission-granted", AppLanguage::english, true, OnboardingStep::permissions, {}, session},
        // A Wayland desktop whose portal asks the user, and one that offers nothing.
        {"permission-portal-instructions", AppLanguage::english, false, OnboardingStep::permissions, checkAgain,
         portal},
        {"permission-portal-granted", AppLanguage::english, true, OnboardingStep::permissions, {}, portal},
        {"permission-unavailable",
         AppLanguage::english,
         false,
         OnboardingStep::permissions,
         {},
         AccessibilityGrant::notOffered},
        {"sound", AppLanguage::english, false, OnboardingStep::soundSetup, {}, session},
    };
    // Lives until the test ends and then takes its folder along, so without the variable no
    // pictures remain.
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = scratch.path();
    // Saving an image does not create missing folders.
    QDir().mkpath(folder);
    for (const Scene& scene : scenes) {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            const QString name = QStringLiteral("onboarding-%1-%2").arg(QLatin1String(scene.name), rawValue(mode));
            SCOPED_TRACE(name.toStdString());
            // The window goes before the model it shows, and the thread pool must run dry before
            // the next model opens, so that work left by the old one does not overlap it.
            window.reset();
            model.reset();
            QThreadPool::globalInstance()->waitForDone();
            // Mode, language, trust and grant are all set before the walkthrough opens, so the
            // page is built with them and no switch is caught halfway in the picture.
            makeOpenPlainModel().setThemeMode(mode);
            model->setAppLanguage(scene.language);
            trust->trusted = scene.trusted;
            trust->grant = scene.grant;
            showWalkthrough();
            goTo(scene.step);
            if (scene.prepare) {
                auto* permission = qobject_cast<OnboardingPermissionStep*>(page());
                ASSERT_NE(permission, nullptr);
                permission->checkAgainButton()->click();
                rest();
            }
            const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
            ASSERT_TRUE(window->grab().save(file));
            expectDrawnRight(window.get(), name);
            // Read back from disk, so the checks below cover the file as saved. The size is in
            // device pixels: 960 by 720 holds at a device pixel ratio of 1.
            const QImage image(file);
            EXPECT_EQ(image.size(), QSize(960, 720));
            const Theme& theme = mode == ThemeMode::dark ? Theme::dark() : Theme::light();
            // Samples 4 pixels in from the left and 4 up from the bottom, at (4, 716), a corner
            // expected to show the bare window background; a page drawn in the wrong scheme fails
            // here.
            EXPECT_EQ(image.pixelColor(4, image.height() - 4).rgb(), theme.background.rgb());
        }
    }
    model->setAppLanguage(AppLanguage::english);
}

}  // namespace
}  // namespace kavra
