// Draws the migration window's faces in both schemes. With
// KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the pictures are saved there.
#include "Views/MigrationPromptFixture.h"

#include "Views/ScreenCheck.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QScopeGuard>

#include <map>

using namespace kavra;
using namespace kavra::test;

namespace {

// Adds one step to the base fixture, whose model and appearance both tests drive: a capture that
// is checked before it is saved.
class MigrationWindowScreenshot : public MigrationPromptTest {
protected:
    // Events run first, so that what the model's setters queued has reached the widgets before the
    // grab. The ASSERT returns from this helper alone: a null picture skips the check and the
    // saving of that one name, and the calling test goes on to its next state.
    void save(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        const QPixmap picture = widget.grab();
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        expectDrawnRight(&widget, name);
        saveScreenshot(picture, name);
    }
};

// One prompt per scheme is led through form, form error, progress, finished and failed by setting
// the model's values by hand. That gives five pictures a scheme, ten in all, named like
// migration-form-error-dark.
TEST_F(MigrationWindowScreenshot, FormAndCard) {
    makeSeededPlainModel(1);
    QStringList logs = {QStringLiteral("Prepared streamed export from plain store"),
                        QStringLiteral("Vault ready. Starting streamed import..."),
                        QStringLiteral("Imported 1000/4000 clips"),
                        QStringLiteral("Imported 1800/4000 clips (the longest lines of the log wrap inside the "
                                       "area rather than running past its edge)")};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString suffix = scheme == ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
        // Reported before the prompt exists, so the prompt is built under the scheme. Switching
        // under an open window is left to the other test.
        appearance->report(scheme);
        MigrationPasswordPrompt prompt(*model, {.appearance = appearance});
        prompt.setFixedSize(420, 360);
        prompt.show();

        model->setMigrationTitle(QStringLiteral("Migrating to Encrypted Mode"));
        model->setMigrationTotal(4000);
        model->setNeedsSetup(true);
        model->setMigrating(true);
        prompt.passwordField()->setText(QStringLiteral("correct horse"));
        save(prompt, QStringLiteral("migration-form-") + suffix);

        // One letter short of the text in the password field, so attemptSetup meets two entries
        // that differ.
        prompt.confirmField()->setText(QStringLiteral("correct hose"));
        prompt.attemptSetup();
        save(prompt, QStringLiteral("migration-form-error-") + suffix);

        // From here on the same open prompt shows its card instead of the form.
        model->setNeedsSetup(false);
        model->setMigrationDetail(QStringLiteral("Importing 4000 clips..."));
        // Lies between two whole percents (45.67). It is set apart from the log, whose last count
        // of 1800 out of 4000 would be 0.45.
        model->setMigrationProgress(0.4567);
        model->setMigrationLogs(logs);
        save(prompt, QStringLiteral("migration-progress-") + suffix);

        model->setMigrationDetail(QStringLiteral("Migration complete. Source store removed."));
        model->setMigrationProgress(1.0);
        model->setMigrationLogs(logs + QStringList{QStringLiteral("Imported 4000/4000 clips"),
                                                   QStringLiteral("Migration complete. Source store removed.")});
        model->setMigrationFinished(true);
        save(prompt, QStringLiteral("migration-finished-") + suffix);

        model->setMigrating(false);
        model->setMigrationDetail(QStringLiteral("Migration insert failed: disk I/O error"));
        model->setMigrationProgress(0.25);
        // mid(0, 3) keeps the first three lines and drops the long wrapping one, so this log has
        // five lines.
        model->setMigrationLogs(logs.mid(0, 3) +
                                QStringList{QStringLiteral("Error: Migration insert failed: disk I/O "
                                                           "error"),
                                            QStringLiteral("Removing incomplete destination store at "
                                                           "/home/user/.local/share/Kavra/Encrypted")});
        save(prompt, QStringLiteral("migration-failed-") + suffix);

        // The model is made once, before the loop, so a card or an error left here would carry
        // over from the light round into the dark one.
        model->dismissMigrationOverlay();
        model->setErrorMessage(std::nullopt);
    }
}

// The window stays open while the theme is switched, both ways: each time it
// draws as a window built in the new theme, on its form and on its card.
TEST_F(MigrationWindowScreenshot, ALiveThemeSwitchDrawsAsAWindowBuiltInTheTheme) {
    // The password field's caret, blinking, would be drawn in one grab and
    // not the other on a machine slow enough to cross its half-second.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    // The flash time belongs to the whole application, so it is put back however this test ends.
    const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    makeSeededPlainModel(1);
    model->setMigrationTitle(QStringLiteral("Migrating to Encrypted Mode"));
    model->setMigrationTotal(4000);
    model->setMigrating(true);
    for (const bool form : {true, false}) {
        SCOPED_TRACE(form ? "form" : "card");
        model->setNeedsSetup(form);
        model->setMigrationDetail(QStringLiteral("Importing 4000 clips..."));
        model->setMigrationProgress(0.4567);
        // Reference pictures, each from a fresh prompt built after its theme was set. They have
        // the same fixed size as the prompt under test, since the images are compared.
        std::map<ThemeMode, QImage> built;
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            model->setThemeMode(mode);
            MigrationPasswordPrompt prompt(*model, {.appearance = appearance});
            prompt.setFixedSize(420, 360);
            prompt.show();
            QCoreApplication::processEvents();
            built[mode] = prompt.grab().toImage();
        }
        // The loop above ended on dark. Going back to light first makes both switches below real
        // changes: light to dark, then dark to light.
        model->setThemeMode(ThemeMode::light);
        MigrationPasswordPrompt prompt(*model, {.appearance = appearance});
        prompt.setFixedSize(420, 360);
        prompt.show();
        QCoreApplication::processEvents();
        for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            model->setThemeMode(mode);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("migration-%1-live-switch-to-%2")
                                     .arg(form ? QStringLiteral("form") : QStringLiteral("progress"), rawValue(mode));
            expectLiveSwitchDrawnRight(&prompt, built[mode], name);
            saveScreenshot(prompt.grab(), name);
        }
    }
}

}  // namespace
