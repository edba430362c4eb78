// Draws the three tutorial pages in the walkthrough, light and dark, on the
// manual clock: the search page 3.2 s in (second card highlighted, the whole
// query typed, the cursor shown), the navigation page 5.0 s in (the third
// clip marked as pasted) and the multi-select page 1.5 s in. With
// KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the pictures are saved there.
#include "Views/Onboarding/TutorialFixture.h"

#include "Models/DisplayLanguageScope.h"
#include "Models/ThemeMode.h"
#include "Views/Onboarding/DemoSearchBar.h"
#include "Views/Onboarding/OnboardingNavigationTutorialStep.h"
#include "Views/Onboarding/OnboardingSearchTutorialStep.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>
#include "Views/ScreenCheck.h"

using namespace kavra;
using namespace kavra::test;

namespace {

class OnboardingTutorialScreenshot : public OnboardingTutorialTest {
protected:
    DisplayLanguageScope language{AppLanguage::english};
};

TEST_F(OnboardingTutorialScreenshot, TutorialPagesInBothSchemes) {
    struct Scene {
        const char* name;
        OnboardingStep step;
        std::int64_t ms;
    };
    const Scene scenes[] = {{"onboarding-search", OnboardingStep::searchTutorial, 3200},
                            {"onboarding-navigation", OnboardingStep::navigationTutorial, 5000},
                            {"onboarding-multiselect", OnboardingStep::multiSelectTutorial, 1500}};
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = scratch.path();
    QDir().mkpath(folder);
    for (const Scene& scene : scenes) {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(scene.name), rawValue(mode));
            SCOPED_TRACE(name.toStdString());
            window.reset();
            model.reset();
            QThreadPool::globalInstance()->waitForDone();
            makeOpenPlainModel().setThemeMode(mode);
            OnboardingPage* shown = enter<OnboardingPage>(scene.step);
            ASSERT_NE(shown, nullptr);
            at(scene.ms);
            if (auto* search = qobject_cast<OnboardingSearchTutorialStep*>(shown)) {
                EXPECT_EQ(search->currentHighlight(), 1);
                EXPECT_EQ(search->demoField()->demoText(), DemoSearchBar::demoSearchText());
                EXPECT_TRUE(search->demoField()->isCursorShown());
            }
            if (auto* navigation = qobject_cast<OnboardingNavigationTutorialStep*>(shown)) {
                EXPECT_EQ(navigation->selectedIndex(), 2);
                EXPECT_TRUE(navigation->showPasteAnimation());
            }
            const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
            ASSERT_TRUE(window->grab().save(file));
            expectDrawnRight(window.get(), name);
            const QImage image(file);
            EXPECT_EQ(image.size(), QSize(960, 720));
            const Theme& theme = mode == ThemeMode::dark ? Theme::dark() : Theme::light();
            EXPECT_EQ(image.pixelColor(4, image.height() / 2).rgb(), theme.background.rgb());
        }
    }
}

}  // namespace
