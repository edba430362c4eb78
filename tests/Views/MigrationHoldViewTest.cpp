// The migration hold view: its colours in the dark theme, its texts in the
// display language, and its screenshots in both schemes.
#include "Views/MigrationHoldView.h"

#include "Models/DisplayLanguageScope.h"
#include "ViewModels/Theme.h"
#include "Views/Theming.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include "Views/ScreenCheck.h"

namespace kavra::test {
namespace {

// Pixels of image exactly of colour.
int countColour(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).rgb() == colour.rgb();
    return count;
}

// RGB32 has no transparency, so each pixel reads back with full alpha. The comparisons include
// alpha and so match opaque theme colours only.
QImage grabbed(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(MigrationHoldView, DarkThemeColoursTheSymbolTextsAndBackground) {
    DisplayLanguageScope language{AppLanguage::english};
    MigrationHoldView view;
    applyTheme(&view, Theme::dark());
    view.resize(700, 500);
    view.show();
    const Theme& dark = Theme::dark();

    const QImage whole = grabbed(view);
    // Two opposite corners, away from the texts, show that the background fills the whole view.
    EXPECT_EQ(whole.pixelColor(3, 3).rgb(), dark.background.rgb());
    EXPECT_EQ(whole.pixelColor(whole.width() - 3, whole.height() - 3).rgb(), dark.background.rgb());
    auto* symbol = view.findChild<QLabel*>(QStringLiteral("MigrationHoldSymbol"));
    auto* title = view.findChild<QLabel*>(QStringLiteral("MigrationHoldTitle"));
    auto* text = view.findChild<QLabel*>(QStringLiteral("MigrationHoldText"));
    ASSERT_TRUE(symbol && title && text);
    // Only exact matches count, and smoothed glyph edges blend with the background, so the bar is
    // a low 20 pixels rather than an expected area.
    EXPECT_GT(countColour(grabbed(*symbol), dark.textTertiary), 20);
    EXPECT_GT(countColour(grabbed(*title), dark.textPrimary), 20);
    EXPECT_GT(countColour(grabbed(*text), dark.textSecondary), 20);
    // A title still drawn in the light theme's colour would show up here.
    EXPECT_EQ(countColour(grabbed(*title), Theme::light().textPrimary), 0);
    // The view is 700 wide, so this shows that the text keeps to a narrower column instead of
    // filling the window.
    EXPECT_LE(text->width(), 400);
}

TEST(MigrationHoldView, ShowsItsTextsInTheDisplayLanguage) {
    for (const auto& [language, title] : {std::pair{AppLanguage::english, QStringLiteral("Migration in Progress")},
                                          std::pair{AppLanguage::japanese, QStringLiteral("移行中")}}) {
        // Declared before the view, so the view is built and destroyed while this language is in
        // force.
        DisplayLanguageScope scope{language};
        MigrationHoldView view;
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("MigrationHoldTitle"))->text(), title);
        // With plain text the label does not interpret markup; a QLabel otherwise guesses the
        // format from the content.
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("MigrationHoldTitle"))->textFormat(), Qt::PlainText);
    }
}

TEST(MigrationHoldViewScreenshot, BothSchemes) {
    DisplayLanguageScope language{AppLanguage::english};
    // Deletes its folder when the test ends, so it must outlive the loop. Pictures last only when
    // the environment variable names a folder.
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = scratch.path();
    QDir().mkpath(folder);
    // Themes are held by address, so both pairs have one type and no theme is copied.
    for (const auto& [name, theme] : {std::pair{"light", &Theme::light()}, std::pair{"dark", &Theme::dark()}}) {
        MigrationHoldView view;
        applyTheme(&view, *theme);
        view.resize(960, 720);
        view.show();
        const QString file =
            QDir(folder).filePath(QStringLiteral("main-migration-hold-%1.png").arg(QLatin1String(name)));
        // Stops the test on a failed save, since the background check below reads the picture back
        // from this file.
        ASSERT_TRUE(view.grab().save(file));
        expectDrawnRight(&view, file);
        EXPECT_EQ(QImage(file).pixelColor(4, 4).rgb(), theme->background.rgb());
    }
}

}  // namespace
}  // namespace kavra::test
