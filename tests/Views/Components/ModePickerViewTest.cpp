/*
 * Drives a picker of two cards through its real widgets, with mouse clicks, synthetic hover events
 * and a language switch. The fixture shows one picker per test and hands it two callbacks that
 * just count their runs, so a click is judged by the counters. Cards are looked up by object name
 * and labels are read as a list of texts, which lets the last test compare the picker before and
 * after its texts are redrawn.
 */
#include "Models/DisplayLanguageScope.h"
#include "Views/Components/ModeCard.h"
#include "Views/Components/ModePickerView.h"

#include <gtest/gtest.h>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace kavra;

namespace {

class ModePickerViewTest : public ::testing::Test {
protected:
    ModePickerViewTest() {
        picker = std::make_unique<ModePickerView>([this] { ++encryptedClicks; }, [this] { ++plainClicks; }, theme,
                                                  languages.manager());
        picker->resize(900, 640);
        picker->show();
    }

    // Looks the card up afresh at each call, giving null if no child has the name. Don't keep the
    // pointer across a language change, which replaces the cards.
    ModeCard* card(const char* name) const { return picker->findChild<ModeCard*>(QLatin1String(name)); }
    QStringList texts() const {
        QStringList all;
        for (QLabel* label : picker->findChildren<QLabel*>())
            if (!label->text().isEmpty()) all << label->text();
        return all;
    }

    Theme theme = Theme::light();
    test::DisplayLanguageScope languages{AppLanguage::english};
    int encryptedClicks = 0;
    int plainClicks = 0;
    // Declared last so that it is destroyed first: its callbacks write to the counters, and it was
    // built with the theme and the language manager above.
    std::unique_ptr<ModePickerView> picker;
};

TEST_F(ModePickerViewTest, EachCardRunsItsOwnActionOncePerClickAndTheCardsShareTheRow) {
    ModeCard* encrypted = card("ModeCard_Encrypted");
    ModeCard* plain = card("ModeCard_Plain");
    ASSERT_NE(encrypted, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(picker->objectName(), "ModePickerView");
    EXPECT_LT(encrypted->geometry().x(), plain->geometry().x());
    EXPECT_EQ(encrypted->width(), plain->width());

    // On a text of the card, not only its margin.
    QTest::mouseClick(encrypted, Qt::LeftButton, {}, encrypted->rect().center());
    EXPECT_EQ(encryptedClicks, 1);
    EXPECT_EQ(plainClicks, 0);
    // A point near the corner, so a card's edge is covered as well as its middle.
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(encryptedClicks, 1);
    EXPECT_EQ(plainClicks, 1);
}

TEST_F(ModePickerViewTest, ThePointerTurnsOnlyThatCardsBorderToTheAccentOverTheAnimation) {
    ModeCard* encrypted = card("ModeCard_Encrypted");
    ModeCard* plain = card("ModeCard_Plain");
    // The untouched card supplies the resting colour for both. If it equalled the accent, the
    // hover checks below would prove nothing.
    const QColor resting = plain->currentBorderColor();
    ASSERT_NE(resting, theme.accent);

    // Sent straight to the card, so the real pointer's position plays no part. Delivery is
    // synchronous: the hover flag is checked at once, while the animated colour is polled for up
    // to two seconds.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), encrypted->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(encrypted, &enter);
    EXPECT_TRUE(encrypted->isHovered());
    EXPECT_FALSE(plain->isHovered());
    QTRY_COMPARE_WITH_TIMEOUT(encrypted->currentBorderColor().rgba(), theme.accent.rgba(), 2000);
    EXPECT_EQ(plain->currentBorderColor(), resting);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(encrypted, &leave);
    EXPECT_FALSE(encrypted->isHovered());
    QTRY_COMPARE_WITH_TIMEOUT(encrypted->currentBorderColor().rgba(), resting.rgba(), 2000);
}

TEST_F(ModePickerViewTest, TextsAreTheFixedWordingsAndALanguageChangeRedrawsThemAll) {
    const QStringList english = texts();
    for (const char* text : {"Choose Security Mode", "Select how you want to store your clipboard history.",
                             "Encrypted", "Protected with password. Best for sensitive data.", "Plain",
                             "Fast access without a password.\nData stored as plain text.",
                             "You can switch modes later. Data will be migrated automatically."})
        EXPECT_TRUE(english.contains(QString::fromUtf8(text))) << text;
    const QString before = picker->contentIdentity();

    languages.manager().setLanguage(AppLanguage::japanese);
    EXPECT_NE(picker->contentIdentity(), before);
    const QStringList japanese = texts();
    // An equal count together with no surviving English text shows that no label was dropped or
    // left untranslated.
    ASSERT_EQ(japanese.size(), english.size());
    for (const QString& text : english) EXPECT_FALSE(japanese.contains(text)) << text.toStdString();
    EXPECT_TRUE(
        japanese.contains(localized(QStringLiteral("Fast access without a password.\nData stored as plain text."))));
    // The cards are new ones, still under their names.
    ASSERT_NE(card("ModeCard_Plain"), nullptr);
    // Clicking the rebuilt card shows that the callback was carried over to it.
    QTest::mouseClick(card("ModeCard_Plain"), Qt::LeftButton);
    EXPECT_EQ(plainClicks, 1);
}

}  // namespace
