/*
 * Drives the welcome page through its real widgets and checks what a click leaves behind in the
 * stored preferences, the model, the posted notifications and the page itself. The page tests show
 * the walkthrough and call rest() first, so that they read a page whose entrance has ended.
 * Language, notifications and preferences are reached through shared objects, so the tests that
 * set a language end by setting English for whatever runs next.
 */
#include "Views/Onboarding/OnboardingFixture.h"

#include "Models/LanguageManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/AppModel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/OnboardingWelcomeStep.h"

#include <QEnterEvent>
#include <QGlyphRun>
#include <QPointer>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace kavra {
namespace {

using namespace std::chrono_literals;

class OnboardingWelcomeStepTest : public test::OnboardingTest {
protected:
    // Looks the page up on each call, because a language change destroys the old page and a kept
    // reference would dangle with it.
    OnboardingWelcomeStep& welcome() {
        auto* step = qobject_cast<OnboardingWelcomeStep*>(page());
        EXPECT_NE(step, nullptr);
        return *step;
    }
    QAbstractButton* card(const char* name) { return view()->findChild<QAbstractButton*>(QString::fromLatin1(name)); }
};

TEST_F(OnboardingWelcomeStepTest, FourTilesInOrderNoneSelectedWhileFollowingTheSystem) {
    showWalkthrough();
    rest();
    const char* ids[] = {"OnboardingLanguageButton_english", "OnboardingLanguageButton_simplifiedChinese",
                         "OnboardingLanguageButton_traditionalChinese", "OnboardingLanguageButton_japanese"};
    const QList<LanguageButton*>& tiles = welcome().languageButtons();
    // An ASSERT, since the loop below indexes four tiles.
    ASSERT_EQ(tiles.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tiles[i]->objectName(), QString::fromLatin1(ids[i]));
        EXPECT_FALSE(tiles[i]->isSelected());
        EXPECT_EQ(tiles[i]->width(), 108);
    }
    // The system choice has no tile of its own, yet greeting() still answers for it.
    EXPECT_EQ(greeting(AppLanguage::system), QStringLiteral("Auto"));
    EXPECT_EQ(languageName(AppLanguage::traditionalChinese), QStringLiteral("繁體中文"));
    // The default handling keeps marked clips.
    EXPECT_TRUE(card("OnboardingSensitiveMarkerKeep")->isChecked());
    EXPECT_FALSE(card("OnboardingSensitiveMarkerIgnore")->isChecked());
    // At rest the groups carry no effect.
    for (QWidget* widget : page()->findChildren<QWidget*>()) EXPECT_EQ(widget->graphicsEffect(), nullptr);
}

TEST_F(OnboardingWelcomeStepTest, TheJapaneseTileStoresPostsOnceAndRebuildsThePageOnWelcome) {
    showWalkthrough();
    rest();
    int posts = 0;
    const auto token = NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [&posts] { ++posts; });
    // The token belongs to the shared manager and may already have counted, so the checks are
    // relative to its value now: token0 + 1 after the first click, token0 + 2 after the second.
    const qint64 token0 = LanguageManager::shared().refreshToken();
    QPointer<OnboardingPage> before = page();
    // The second click lands on a tile that is already selected and must still store, post and
    // rebuild, so posts goes to 1 and then to 2.
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        // Found anew in each round, since the first click's rebuild destroys the very tile that
        // was clicked.
        view()->findChild<LanguageButton*>(QStringLiteral("OnboardingLanguageButton_japanese"))->click();
        settle();
        EXPECT_EQ(UserDefaults::standard().stringValue(kAppLanguagePreferenceKey), QStringLiteral("japanese"));
        EXPECT_EQ(posts, click);
        EXPECT_EQ(LanguageManager::shared().refreshToken(), token0 + click);
        EXPECT_EQ(livePages(), 1);
        // A QPointer turns null when its object is destroyed, so this shows that the old page is
        // gone and not merely hidden.
        EXPECT_TRUE(before.isNull());
        EXPECT_EQ(viewModel().currentStep(), OnboardingStep::welcome);
        // The new page replays its entrance with its texts in Japanese.
        EXPECT_TRUE(page()->isAnimating());
        // Aimed at the new page, so that the next round can watch that one being destroyed.
        before = page();
        rest();
        EXPECT_TRUE(welcome().languageButtons().at(3)->isSelected());
        EXPECT_EQ(welcome().languageButtons().at(3)->displayedScale(), 1.05);
    }
    // The observer holds the local counter by reference, so it has to go before the test returns.
    NotificationCenter::shared().removeObserver(token);
    model->setAppLanguage(AppLanguage::english);
}

TEST_F(OnboardingWelcomeStepTest, MarkerCardsWriteOnEveryClickAndFollowTheModel) {
    showWalkthrough();
    rest();
    const QString key = AppModel::sensitiveMarkerHandlingKey;
    const struct {
        const char* card;
        const char* stored;
    } clicks[] = {{"OnboardingSensitiveMarkerKeep", "keep"},
                  {"OnboardingSensitiveMarkerIgnore", "ignore"},
                  {"OnboardingSensitiveMarkerIgnore", "ignore"}};
    for (const auto& c : clicks) {
        // Removing the key makes each check depend on its own click: the third click repeats
        // "ignore" on a card already checked, and the value left by the second would otherwise
        // pass for a new write.
        UserDefaults::standard().remove(key);
        card(c.card)->click();
        EXPECT_EQ(UserDefaults::standard().stringValue(key), QString::fromLatin1(c.stored)) << c.card;
        EXPECT_TRUE(card(c.card)->isChecked());
        EXPECT_NE(card("OnboardingSensitiveMarkerKeep")->isChecked(),
                  card("OnboardingSensitiveMarkerIgnore")->isChecked());
    }
    model->setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling::keep);
    EXPECT_TRUE(card("OnboardingSensitiveMarkerKeep")->isChecked());
    EXPECT_FALSE(card("OnboardingSensitiveMarkerIgnore")->isChecked());
}

TEST_F(OnboardingWelcomeStepTest, HoverChangesOnlyAnUnselectedTilesBorder) {
    // The language is set on the model before the walkthrough is shown, so the model has to exist
    // by then. With English chosen, tile 0 starts selected and tile 1 does not.
    makeOpenPlainModel();
    model->setAppLanguage(AppLanguage::english);
    showWalkthrough();
    rest();
    const Theme theme = page()->theme();
    LanguageButton* english = welcome().languageButtons().at(0);
    LanguageButton* chinese = welcome().languageButtons().at(1);
    ASSERT_TRUE(english->isSelected());
    QColor halfAccent = theme.accent;
    // Half of the accent's own alpha, not a fixed 0.5: an accent at 0.8 would give 0.4.
    halfAccent.setAlphaF(halfAccent.alphaF() * 0.5f);
    for (LanguageButton* tile : {english, chinese}) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // sendEvent() delivers before it returns, so the hover state can be read at once.
        QCoreApplication::sendEvent(tile, &enter);
        EXPECT_TRUE(tile->isHovered());
        // Partway through the fade: at 100 ms the unselected tile must not have reached half
        // accent yet, and at 250 ms (100 + 150) it must have.
        advance(100ms);
        if (tile == chinese) {
            EXPECT_NE(tile->borderColor().rgba(), halfAccent.rgba());
        }
        advance(150ms);
        EXPECT_EQ(tile->borderColor().rgba(), (tile == english ? theme.accent : halfAccent).rgba());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(tile, &leave);
        advance(300ms);
        EXPECT_EQ(tile->borderColor().rgba(), (tile == english ? theme.accent : theme.border).rgba());
    }
    model->setAppLanguage(AppLanguage::english);
}

TEST_F(OnboardingWelcomeStepTest, TheFontsInUseHaveGlyphsForEveryTileText) {
    for (AppLanguage language : allAppLanguages) {
        for (const auto& [text, font] : {std::pair{greeting(language), textFont(TextStyle::title2)},
                                         std::pair{languageName(language), textFont(TextStyle::caption)}}) {
            // Laying the text out makes Qt choose fallback fonts where the asked one lacks a
            // character, so the runs hold the glyphs that would be drawn.
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            int glyphs = 0;
            for (const QGlyphRun& run : layout.glyphRuns())
                for (quint32 index : run.glyphIndexes()) {
                    ++glyphs;
                    // Glyph index 0 is a font's "missing glyph", usually drawn as an empty box.
                    EXPECT_NE(index, 0u) << text.toStdString() << " in " << run.rawFont().familyName().toStdString()
                                         << ": install fonts-wqy-microhei";
                }
            // A layout without glyphs would pass the loop above unchecked.
            EXPECT_GT(glyphs, 0) << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace kavra
