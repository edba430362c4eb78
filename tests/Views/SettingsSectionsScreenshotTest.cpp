// Draws the Keyboard, Sidebar and Data sections of the settings window, the
// export-mode dialog and the password sheet, in both schemes. With
// KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the pictures are saved
// there, else in a scratch folder.
#include "Views/SettingsFixture.h"

#include "Models/DisplayLanguageScope.h"
#include "Views/Components/DataSettingsView.h"
#include "Views/Components/KeyboardSettingsView.h"
#include "Views/Components/PasswordPromptSheet.h"
#include "fakes/FakeFilePicking.h"
#include "fakes/FakeHotkeyManager.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <map>
#include <utility>

#include <gtest/gtest.h>
#include "Views/ScreenCheck.h"

namespace kavra::test {
namespace {

// Opens the settings window at a section, brings it into a state through the fakes, the model or
// the widgets, and saves a picture of each state in the light and the dark scheme. The tests go
// through openAt, which replaces the window, the model and the fake hot key manager, so pointers
// found in an earlier window end with it. Most pictures then go through save, which also checks
// the drawing. The last test instead keeps one window open and compares it with windows built in
// each theme.
class SettingsSectionsScreenshot : public SettingsTest {
protected:
    SettingsSectionsScreenshot() {
        folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
        if (folder.isEmpty()) folder = scratch.path();
        QDir().mkpath(folder);
    }

    // A fresh window in `mode` scrolled to `tab`.
    SettingsRootView& openAt(SettingsTab tab, ThemeMode mode) {
        // The coordinator was given a bare pointer to the model, so it goes first. Waiting for the
        // thread pool lets background jobs finish before the next model is made.
        coordinator.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        // A new fake for each window, so a refusal or a route set in an earlier scene does not
        // carry over. It has to be in the options before makeModel takes them.
        fakeHotkeys = std::make_shared<FakeHotkeyManager>();
        AppModelOptions given = options();
        given.dependencies->hotkeyManager = fakeHotkeys;
        SecurityModeManager::set(SecurityMode::plain);
        makeModel(std::move(given));
        model->setThemeMode(mode);
        SettingsWindowEnvironment env = environment();
        env.filePicker = files;
        // Built here and not by makeCoordinator, whose environment has no file picker. shownPage
        // makes a coordinator only when there is none, so it keeps this one.
        coordinator = std::make_unique<AppSettingsCoordinator>(env);
        coordinator->setAppModel(model.get());
        SettingsRootView& page = shownPage(tab);
        page.selectTabByClick(tab);
        // Moves only what runs on the virtual clock; the loop below adds about 300 ms of real time
        // (30 times 10 ms) for what does not.
        clock->advance(std::chrono::milliseconds(400));
        for (int i = 0; i < 30; ++i) {
            QThread::msleep(10);
            settle();
        }
        return page;
    }

    // The ASSERT leaves only this function, so after a picture that could not be saved the calling
    // test goes on to its next scene.
    void save(QWidget* widget, const QString& scene, ThemeMode mode) {
        for (int i = 0; i < 20; ++i) settle();
        const QString file = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(scene, rawValue(mode)));
        ASSERT_TRUE(widget->grab().save(file)) << file.toStdString();
        expectDrawnRight(widget, file);
        // Reads the file back, which shows that it holds a picture that can be decoded and not
        // merely that a file was written.
        EXPECT_FALSE(QImage(file).isNull());
    }

    // Keeps the texts in English; the export button below is found by its English label.
    DisplayLanguageScope language{AppLanguage::english};
    // Deleted along with the fixture, so pictures saved here last only as long as the test.
    QTemporaryDir scratch;
    QString folder;
    std::shared_ptr<FakeHotkeyManager> fakeHotkeys;
    std::shared_ptr<FakeFilePicking> files = std::make_shared<FakeFilePicking>();
};

TEST_F(SettingsSectionsScreenshot, KeyboardSidebarAndDataInBothSchemes) {
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        openAt(SettingsTab::keyboard, mode);
        auto* keyboard = find<KeyboardSettingsView>(QStringLiteral("KeyboardSettingsView"));
        find<QPushButton>(QStringLiteral("ShortcutRecordButton"))->click();
        save(coordinator->window(), QStringLiteral("settings-keyboard-recording"), mode);
        fakeHotkeys->updateShortcut(
            {.keyCode = 40, .modifiersRawValue = SidebarShortcut::ctrlFlag | SidebarShortcut::shiftFlag});
        // Recording was started by the click above, so this toggle ends it before the reset whose
        // status is pictured.
        keyboard->toggleRecording();
        keyboard->resetToDefault();
        save(coordinator->window(), QStringLiteral("settings-keyboard-status"), mode);
        // From here the fake refuses, so the same reset that just went through now ends in an
        // error. This lasts until the next openAt brings a new fake.
        fakeHotkeys->answer = false;
        fakeHotkeys->errorOnRefusal = HotkeyRegistrationError{.kind = HotkeyRegistrationError::Kind::inUseByAnotherApp};
        keyboard->resetToDefault();
        save(coordinator->window(), QStringLiteral("settings-keyboard-error"), mode);

        openAt(SettingsTab::sidebar, mode);
        save(coordinator->window(), QStringLiteral("settings-sidebar"), mode);

        openAt(SettingsTab::data, mode);
        // The transfer state is set on the model directly, so progress stands still at 0.4 for the
        // picture and no real export has to run.
        model->beginDataTransfer(QStringLiteral("Exporting History"), QStringLiteral("Preparing streamed export..."));
        model->setDataTransferProgress(0.4);
        save(coordinator->window(), QStringLiteral("settings-data-transfer"), mode);
        model->updateDataTransferFailure(QStringLiteral("Import failed: Wrong password or damaged export file."));
        save(coordinator->window(), QStringLiteral("settings-data-failure"), mode);

        auto* data = find<DataSettingsView>(QStringLiteral("DataSettingsView"));
        data->chooseExportMode();
        settle();
        ASSERT_NE(data->activeDialog(), nullptr);
        save(data->activeDialog(), QStringLiteral("settings-data-export-mode"), mode);
        // The dialog's answer leads on to the file picker, and the path given there leads on to
        // the password sheet, so these steps cannot change places.
        for (QAbstractButton* button : data->activeDialog()->buttons())
            if (button->text() == QStringLiteral("Export Encrypted (Default)")) button->click();
        files->answer(scratch.filePath(QStringLiteral("history.kavra")));
        settle();
        ASSERT_NE(data->passwordSheet(), nullptr);
        data->passwordSheet()->field()->setText(QStringLiteral("secret"));
        save(data->passwordSheet(), QStringLiteral("settings-password-sheet"), mode);
        // Cancels instead of accepting, so the round ends without handing on the password, before
        // the next openAt drops the window.
        data->passwordSheet()->reject();
    }
    coordinator.reset();
    model.reset();
}

// On desktops that bind the hot key themselves: the keys the desktop
// assigned, and the command its own key settings must run.
TEST_F(SettingsSectionsScreenshot, KeyboardWhereTheDesktopBindsTheKeys) {
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        openAt(SettingsTab::keyboard, mode);
        // The name is a plain member of the fake, so it is set first and is in place when setRoute
        // changes the route. The window is already open, so the pictures show the section
        // following that change.
        fakeHotkeys->desktop = QStringLiteral("Sway");
        fakeHotkeys->setRoute(HotKeyRoute::assignedByDesktop, QStringLiteral("Ctrl+Alt+V"));
        save(coordinator->window(), QStringLiteral("settings-keyboard-portal"), mode);
        fakeHotkeys->setRoute(HotKeyRoute::desktopCommand);
        save(coordinator->window(), QStringLiteral("settings-keyboard-command"), mode);
    }
    coordinator.reset();
    model.reset();
}

// Where the desktop's own key settings run the command: GNOME's and KDE
// Plasma's sentences say where their custom shortcuts are (GNOME's wraps).
TEST_F(SettingsSectionsScreenshot, KeyboardCommandOnGnomeAndKdePlasma) {
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        for (const auto& [desktop, scene] : {std::pair{"GNOME", "settings-keyboard-command-gnome"},
                                             std::pair{"KDE Plasma", "settings-keyboard-command-kde"}}) {
            // A new window for each desktop, so the second sentence is laid out from scratch and
            // not in the space the first one took.
            openAt(SettingsTab::keyboard, mode);
            fakeHotkeys->desktop = QString::fromLatin1(desktop);
            fakeHotkeys->setRoute(HotKeyRoute::desktopCommand);
            // The section's, the page's and the scroll area's layouts answer in turn.
            for (int i = 0; i < 10; ++i) settle();
            save(coordinator->window(), QString::fromLatin1(scene), mode);
        }
    }
    coordinator.reset();
    model.reset();
}

}  // namespace
// The window stays open while the theme is switched, both ways: each time
// it draws as a window built in the new theme.
TEST_F(SettingsSectionsScreenshot, ALiveThemeSwitchDrawsAsAWindowBuiltInTheTheme) {
    // The reference pictures, one per theme, each from a window that was created in that theme and
    // never switched.
    std::map<ThemeMode, QImage> built;
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        openAt(SettingsTab::general, mode);
        built[mode] = coordinator->window()->grab().toImage();
    }
    // Starts in light because the first switch goes to dark; the second then takes the same window
    // back to light, which covers both directions.
    openAt(SettingsTab::general, ThemeMode::light);
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        model->setThemeMode(mode);
        // Ten calls of settle, 40 rounds of event processing, let the restyling and the layouts it
        // sets off finish before the comparison.
        for (int i = 0; i < 10; ++i) settle();
        const QString name = QStringLiteral("settings-live-switch-to-") + rawValue(mode);
        expectLiveSwitchDrawnRight(coordinator->window(), built[mode], name);
        saveScreenshot(coordinator->window()->grab(), name);
    }
    coordinator.reset();
    model.reset();
}

}  // namespace kavra::test
