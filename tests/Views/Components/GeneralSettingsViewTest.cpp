/*
 * Drives the General settings page through its named controls and checks both directions: what the
 * page shows for a given model and system state, and what a click changes in the model, the fakes
 * and the main window. A test makes the model, sets its state, opens the page and then looks
 * controls up by object name. Model, coordinator and fakes live in the fixture, so a test that
 * needs a new page resets the coordinator, and the model too where it must start over, before
 * opening again. The last test joins a real update controller to a local feed server.
 */
#include "Views/SettingsFixture.h"

#include "Services/System/UpdateController.h"
#include "Views/Components/GeneralSettingsView.h"
#include "Views/MainWindow.h"
#include "support/FeedServer.h"
#include "support/PumpEvents.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

class GeneralSettingsTest : public SettingsTest {
protected:
    void open() { shownPage(); }
    template <typename T>
    T* control(const QString& name) {
        T* found = find<T>(name);
        // The failure names the missing control but does not stop the test: null is still
        // returned, and this message tells which lookup it came from.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    bool shown(const QString& name) {
        QWidget* widget = find<QWidget>(name);
        // isVisibleTo() asks whether the widget would show if the window did, so the answer does
        // not depend on the window being on screen. A missing widget counts as not shown.
        return widget && widget->isVisibleTo(coordinator->window());
    }
    QString subtitle(const QString& rowTitle) {
        // Rows are looked up by a prefix plus their title, so the title must match to the letter.
        // A missing row and a row without a subtitle label both give an empty string.
        auto* row = find<SettingsRow>(QStringLiteral("SettingsRow_") + rowTitle);
        return row && row->subtitleLabel() ? row->subtitleLabel()->text() : QString();
    }
};

TEST_F(GeneralSettingsTest, CopySoundRowsFollowTheToggleAndChoosingPlaysNothing) {
    makeOpenPlainModel();
    model->setCopySoundEnabled(false);
    model->setCopySoundName(QStringLiteral("Ping"));
    open();
    auto* feedback = find<SettingsGroup>(QStringLiteral("SettingsGroup_Feedback"));
    ASSERT_NE(feedback, nullptr);
    // Counts the visible rows and dividers that sit directly in the card. Dividers are counted too
    // because one left behind by a hidden row would show as a stray line: (1, 0) is a lone row,
    // (2, 1) two rows with one divider, and (1, 1) would be that stray line.
    auto visibleRows = [&] {
        int rows = 0, dividers = 0;
        for (QWidget* child : feedback->card()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isVisibleTo(feedback)) continue;
            if (qobject_cast<SettingsRow*>(child)) ++rows;
            if (qobject_cast<SettingsDivider*>(child)) ++dividers;
        }
        return std::pair(rows, dividers);
    };
    EXPECT_EQ(visibleRows(), std::pair(1, 0));

    control<SettingsToggle>(QStringLiteral("CopySoundToggle"))->click();
    EXPECT_TRUE(model->copySoundEnabled());
    EXPECT_EQ(visibleRows(), std::pair(2, 1));
    auto* picker = control<QComboBox>(QStringLiteral("CopySoundPicker"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Ping"));

    sounds->log.clear();
    const int glass = picker->findData(QStringLiteral("Glass"));
    picker->setCurrentIndex(glass);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // user, so the test emits it itself.
    emit picker->activated(glass);
    EXPECT_EQ(model->copySoundName(), QStringLiteral("Glass"));
    EXPECT_FALSE(sounds->log.join(u',').contains(QStringLiteral("play"))) << "choosing plays nothing";

    sounds->log.clear();
    // Each press stops the sound before playing it, so a second press starts it again from the
    // beginning: two presses give stop, play, stop, play.
    control<QToolButton>(QStringLiteral("CopySoundPreviewButton"))->click();
    control<QToolButton>(QStringLiteral("CopySoundPreviewButton"))->click();
    // Other entries in the log are left out, so only the order of stops and plays is compared.
    QStringList calls;
    for (const QString& line : sounds->log)
        if (line.startsWith(QStringLiteral("stop")) || line.startsWith(QStringLiteral("play"))) calls << line;
    EXPECT_EQ(calls, (QStringList{QStringLiteral("stop Glass"), QStringLiteral("play Glass"),
                                  QStringLiteral("stop Glass"), QStringLiteral("play Glass")}));

    control<SettingsToggle>(QStringLiteral("CopySoundToggle"))->click();
    EXPECT_EQ(visibleRows(), std::pair(1, 0));

    // A stored name outside the list selects nothing and stays stored.
    model->setCopySoundEnabled(true);
    model->setCopySoundName(QStringLiteral("Basso"));
    // -1 is QComboBox's index for no selection. The picker is the one found earlier, so the open
    // page has followed the model's change.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(model->copySoundName(), QStringLiteral("Basso"));
}

TEST_F(GeneralSettingsTest, LoginItemStatusDecidesToggleSubtitleAndHint) {
    // One login item status with the toggle's state, the row's subtitle and whether the approval
    // hint shows. An item awaiting approval counts as on, because the user has already asked for
    // it.
    struct Case {
        LoginItemStatus status;
        bool on;
        bool enabled;
        QString subtitle;
        bool hint;
    };
    const Case cases[] = {
        {LoginItemStatus::enabled, true, true, QStringLiteral("Kavra will open automatically when you sign in."),
         false},
        {LoginItemStatus::disabled, false, true, QStringLiteral("Open Kavra automatically when you sign in."), false},
        {LoginItemStatus::requiresApproval, true, true,
         QStringLiteral("Approval is required in your desktop's startup settings."), true},
        {LoginItemStatus::unavailable, false, false, QStringLiteral("Launch at login is unavailable on this computer."),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtitle.toStdString());
        loginItems->setStatus(c.status);
        // Model and page are both built again, so each case starts with its status already in
        // force instead of arriving as a change.
        model.reset();
        coordinator.reset();
        makeOpenPlainModel();
        open();
        auto* toggle = control<SettingsToggle>(QStringLiteral("LaunchAtLoginToggle"));
        EXPECT_EQ(toggle->isChecked(), c.on);
        EXPECT_EQ(toggle->isEnabled(), c.enabled);
        EXPECT_EQ(subtitle(QStringLiteral("Start Kavra at login")), c.subtitle);
        EXPECT_EQ(shown(QStringLiteral("LoginItemApprovalHint")), c.hint);
        if (c.hint) {
            control<QPushButton>(QStringLiteral("OpenLoginItemsSettingsButton"))->click();
            // The fake is not reset between cases and its counter adds up. It reads 1 because only
            // the requiresApproval case has a hint and presses the button; a second such case
            // would read 2.
            EXPECT_EQ(loginItems->settingsOpened, 1);
        }
    }

    // Turning it on registers; a refusal shows the banner and the toggle reads what the system says.
    loginItems->setStatus(LoginItemStatus::disabled);
    model.reset();
    coordinator.reset();
    makeOpenPlainModel();
    open();
    // The fake answers the registration with requiresApproval instead of enabled, so the click has
    // to leave the toggle on and bring up the hint as well.
    loginItems->statusAfterRegister = LoginItemStatus::requiresApproval;
    control<SettingsToggle>(QStringLiteral("LaunchAtLoginToggle"))->click();
    EXPECT_EQ(loginItems->calls, std::vector<bool>{true});
    EXPECT_TRUE(control<SettingsToggle>(QStringLiteral("LaunchAtLoginToggle"))->isChecked());
    EXPECT_TRUE(shown(QStringLiteral("LoginItemApprovalHint")));
    loginItems->failure = "the folder is read-only";
    // The toggle reads on by now, so this click asks to turn the login item off, and the fake
    // refuses. Only the fixed start of the message is compared.
    control<SettingsToggle>(QStringLiteral("LaunchAtLoginToggle"))->click();
    EXPECT_TRUE(model->errorMessageText().startsWith(QStringLiteral("Could not update launch at login: ")))
        << model->errorMessageText().toStdString();
}

TEST_F(GeneralSettingsTest, TrayAndTaskbarIconsStayReachable) {
    makeOpenPlainModel();
    // The starting point is a hidden taskbar icon, which is allowed because the tray icon is there
    // to reach the application.
    model->setShowMenuBarIcon(true);
    model->setHideDockIcon(true);
    open();
    auto* hide = control<SettingsToggle>(QStringLiteral("HideDockIconToggle"));
    EXPECT_TRUE(hide->isChecked());
    EXPECT_TRUE(hide->isEnabled());
    EXPECT_EQ(subtitle(QStringLiteral("Hide taskbar icon")), QStringLiteral("Run primarily from the system tray."));

    // Turning the tray icon off also brings the taskbar icon back, in the model and in the stored
    // defaults. If the second setting stayed on, neither icon would be left to reach Quit and
    // Settings.
    control<SettingsToggle>(QStringLiteral("ShowMenuBarIconToggle"))->click();
    EXPECT_FALSE(model->showMenuBarIcon());
    EXPECT_FALSE(model->hideDockIcon());
    EXPECT_EQ(UserDefaults::standard().boolValue(AppModel::hideDockIconKey), false);
    EXPECT_EQ(UserDefaults::standard().boolValue(AppModel::showMenuBarIconKey), false);
    EXPECT_FALSE(hide->isChecked());
    EXPECT_FALSE(hide->isEnabled());
    EXPECT_EQ(subtitle(QStringLiteral("Hide taskbar icon")),
              QStringLiteral("Requires the system tray icon so Quit and Settings stay reachable."));

    // Without a tray the taskbar icon may not be hidden either.
    trayAvailable = false;
    model->setShowMenuBarIcon(true);
    // The tray icon setting is on again, which alone would allow hiding; the missing tray is what
    // keeps the toggle disabled.
    EXPECT_FALSE(hide->isEnabled());
}

TEST_F(GeneralSettingsTest, VersionUpdatesAndReleaseNotes) {
    // The text is the short version followed by the build in brackets. An empty short version
    // reads Unknown and an empty build reads ?, so two empty strings give "Unknown (?)".
    struct Version {
        QString shortVersion, build, text;
    };
    for (const Version& v : {Version{QStringLiteral("2.3"), QStringLiteral("41"), QStringLiteral("2.3 (41)")},
                             Version{{}, QStringLiteral("41"), QStringLiteral("Unknown (41)")},
                             Version{QStringLiteral("2.3"), {}, QStringLiteral("2.3 (?)")},
                             Version{{}, {}, QStringLiteral("Unknown (?)")}})
        EXPECT_EQ(versionString(v.shortVersion, v.build), v.text);

    makeOpenPlainModel();
    model->setCanCheckForUpdates(false);
    releaseNotesUrl = QUrl(QStringLiteral("file:///etc/passwd"));
    open();
    EXPECT_EQ(control<QLabel>(QStringLiteral("AppVersionLabel"))->text(), QStringLiteral("2.3 (41)"));
    auto* check = control<QPushButton>(QStringLiteral("CheckForUpdatesButton"));
    EXPECT_FALSE(check->isEnabled());
    model->setCanCheckForUpdates(true);
    EXPECT_TRUE(check->isEnabled()) << "enabled without reopening";
    auto* whatsNew = control<QPushButton>(QStringLiteral("WhatsNewLink"));
    EXPECT_FALSE(whatsNew->isEnabled());
    // click() does nothing on a disabled button, so no URL gets as far as the opener.
    whatsNew->click();
    EXPECT_TRUE(opened.isEmpty()) << "a file: link never reaches the opener";

    // Only the coordinator is reset: the page has to be made again with the new URL, while the
    // model can stay.
    coordinator.reset();
    releaseNotesUrl = QUrl(QStringLiteral("https://updates.example/feed.xml"));
    open();
    control<QPushButton>(QStringLiteral("WhatsNewLink"))->click();
    EXPECT_EQ(opened, QList<QUrl>{releaseNotesUrl});
}

TEST_F(GeneralSettingsTest, ChoosingDarkRepaintsSettingsAndMainWindow) {
    makeOpenPlainModel();
    // Light is set first so that choosing dark is a real change whatever mode was in force before.
    model->setThemeMode(ThemeMode::light);
    const QColor light = Theme::light().background;
    MainWindow main(*model, MainWindowOptions{.appearance = appearance, .actions = {}});
    main.show();
    open();
    // The sampled point must be bare page background. A layout that puts a control at (190, 590)
    // fails this comparison though the theme is right.
    EXPECT_EQ(coordinator->page()->grab().toImage().pixelColor(190, 590).rgb(), light.rgb());
    control<QToolButton>(QStringLiteral("ThemeModePicker_dark"))->click();
    // Runs events before the pictures are taken, as the repaint in the new colours may take more
    // than one turn.
    settle();
    EXPECT_EQ(model->themeMode(), ThemeMode::dark);
    const QColor dark = Theme::dark().background;
    const QImage settings = coordinator->page()->grab().toImage();
    EXPECT_EQ(settings.pixelColor(190, 590).rgb(), dark.rgb());
    const QImage mainImage = main.grab().toImage();
    EXPECT_EQ(mainImage.pixelColor(2, mainImage.height() / 2).rgb(), dark.rgb());
    EXPECT_TRUE(control<QToolButton>(QStringLiteral("ThemeModePicker_dark"))->isChecked());
}

TEST_F(GeneralSettingsTest, CheckForUpdatesAsksTheUpdateControllerOverLoopback) {
    FeedServer server;
    // The feed offers 9.0 while the controller below is told it runs 0.1, so the check has to end
    // with an update available.
    server.serve("/feed.xml", feed({{"9.0", "https://kavra.example/9.0"}}));
    makeOpenPlainModel();
    // Wired as the application entry wires it.
    UpdateController updater(
        {.feedUrl = server.url("/feed.xml"), .currentVersion = QVersionNumber(0, 1), .startUpdater = true});
    // The connection below passes on later changes only, so the current value is copied first;
    // otherwise the button would keep whatever the model held before.
    model->setCanCheckForUpdates(updater.canCheckForUpdates());
    QObject::connect(&updater, &UpdateController::canCheckForUpdatesChanged, model.get(),
                     &AppModel::setCanCheckForUpdates);
    // The button knows nothing of the controller: its click posts a notification, and this
    // observer turns that into a check.
    const auto token = NotificationCenter::shared().addObserver(AppModel::checkForUpdatesNowNotification, [&] {
        if (updater.canCheckForUpdates()) updater.checkForUpdates();
    });
    std::optional<UpdateCheckResult> result;
    QObject::connect(&updater, &UpdateController::checkFinished,
                     [&](const UpdateCheckResult& finished, UpdateCheckOrigin) { result = finished; });
    open();
    auto* check = control<QPushButton>(QStringLiteral("CheckForUpdatesButton"));
    ASSERT_TRUE(check->isEnabled());
    check->click();
    // The answer comes over the network in a later event turn. The assertion that follows catches
    // a wait that ended without one before the result is read.
    test::pumpUntil([&] { return result.has_value(); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, UpdateCheckResult::Outcome::updateAvailable);
    // The center is shared by the whole process and the observer refers to the local updater, so
    // it must not stay registered after the test.
    NotificationCenter::shared().removeObserver(token);
}

}  // namespace
}  // namespace kavra::test
