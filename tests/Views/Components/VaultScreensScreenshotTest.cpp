// Draws the unlock screen and the mode choice in both schemes. With
// KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the pictures are saved there.
#include "Models/DisplayLanguageScope.h"
#include "Views/Components/ModeCard.h"
#include "Views/Components/ModePickerView.h"
#include "Views/Components/UnlockView.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include "Views/ScreenCheck.h"

using namespace kavra;
using kavra::test::expectDrawnRight;

namespace {

// The name ends the picture's file name, as in unlock-setup-dark.png, so the two schemes do not
// overwrite each other.
struct Scheme {
    const char* name;
    Theme theme;
};

const Scheme kSchemes[] = {{"light", Theme::light()}, {"dark", Theme::dark()}};

// An ASSERT in a helper returns from the helper alone: after a null grab the calling loop goes on
// with its next picture. The drawing checks run with or without a folder; without
// KAVRA_SCREENSHOT_DIR just the saving is left out.
void saveOrCheck(QWidget& widget, const QString& name) {
    widget.resize(900, 720);
    widget.show();
    // Lets the pending show, resize and layout events run, so that the grab and the checks see the
    // widget as laid out.
    QCoreApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    expectDrawnRight(&widget, name);
    const QString folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

class VaultScreensScreenshot : public ::testing::Test {
protected:
    test::DisplayLanguageScope languages{AppLanguage::english};
};

TEST_F(VaultScreensScreenshot, UnlockScreens) {
    struct Screen {
        const char* name;
        UnlockViewInputs inputs;
        const char* typed;
    };
    const Screen screens[] = {
        {"unlock-setup", {.needsSetup = true}, "password"},
        {"unlock-error",
         {.needsSetup = false,
          .errorMessage = QStringLiteral("Unlock failed: The operation couldn’t be completed. (Authentication "
                                         "failed.)")},
         "wrong one"},
        {"unlock-migrating", {.needsSetup = false, .isMigrating = true, .migrationCount = 12345}, ""},
    };
    for (const Scheme& scheme : kSchemes) {
        for (const Screen& screen : screens) {
            UnlockView view(screen.inputs, {}, scheme.theme, languages.manager());
            // The text goes into the first line edit found; a screen without one is drawn as it
            // is.
            if (QLineEdit* field = view.findChild<QLineEdit*>()) field->setText(QString::fromUtf8(screen.typed));
            saveOrCheck(view, QStringLiteral("%1-%2").arg(QLatin1String(screen.name), QLatin1String(scheme.name)));
        }
    }
}

TEST_F(VaultScreensScreenshot, ModePickerWithTheEncryptedCardUnderThePointer) {
    for (const Scheme& scheme : kSchemes) {
        ModePickerView picker({}, {}, scheme.theme, languages.manager());
        picker.resize(900, 720);
        picker.show();
        auto* card = picker.findChild<ModeCard*>(QStringLiteral("ModeCard_Encrypted"));
        ASSERT_NE(card, nullptr);
        // A synthesized enter event, so the hover does not depend on where the real pointer is.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
        QCoreApplication::sendEvent(card, &enter);
        // Waits up to 2 s, with the event loop turning, for the border to reach the accent colour;
        // grabbed earlier, the picture could show a colour on the way there.
        QTRY_COMPARE_WITH_TIMEOUT(card->currentBorderColor().rgba(), scheme.theme.accent.rgba(), 2000);
        saveOrCheck(picker, QStringLiteral("mode-picker-hover-%1").arg(QLatin1String(scheme.name)));
    }
}

}  // namespace
