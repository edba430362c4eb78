// Draws the Privacy section in both schemes: plain mode with three rules and
// the recent applications' menu open, encrypted mode with the idle lock and
// the reveal lock on, and the two confirmations. With KAVRA_SCREENSHOT_DIR set
// (scripts/screenshots) the pictures are saved there, else in a scratch folder.
#include "Views/SettingsFixture.h"

#include "Models/DisplayLanguageScope.h"
#include "Views/Components/PrivacySettingsView.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>
#include "Views/ScreenCheck.h"

namespace kavra::test {
namespace {

// The columns of a button's picture that hold ink (anything apart from its
// ground, read inside its border), as runs [first, last].
QList<std::pair<int, int>> inkedRuns(const QImage& picture) {
    // The middle column, three pixels down, is taken as the ground: inside the border and above
    // the text. Ink on that very pixel would turn the whole reading round.
    const QRgb ground = picture.pixel(picture.width() / 2, 3);
    QList<std::pair<int, int>> runs;
    // Two pixels on each side are skipped here and in the rows below, so the border never counts
    // as ink.
    for (int x = 2; x < picture.width() - 2; ++x) {
        bool inked = false;
        for (int y = 2; y < picture.height() - 2 && !inked; ++y) inked = !near(picture.pixel(x, y), ground, 40);
        if (!inked) continue;
        // A column next to the last run extends it, any other starts a new one. Inked columns 5,
        // 6, 7 and 12 give [5, 7] and [12, 12].
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// A menu button's chevron stands apart from its text, clear of the border and
// centred on the text's line, not squeezed into the bottom corner.
void expectChevronClear(QToolButton* button) {
    // RGB32 has no alpha channel, so the comparisons below are of colour alone.
    const QImage picture = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QList<std::pair<int, int>> runs = inkedRuns(picture);
    // At least one run for the text and one for the chevron. The two lookups from the end of the
    // list below rely on this.
    ASSERT_GE(runs.size(), 2);
    // The chevron is taken to be the rightmost run, which holds as long as it is drawn without a
    // blank column inside it.
    const auto [chevronLeft, chevronRight] = runs.last();
    // Text ending at column 80 and a chevron starting at 86 differ by 6 and pass, with five blank
    // columns between them.
    EXPECT_GE(chevronLeft - runs[runs.size() - 2].second, 6) << "the chevron touches the text";
    // In a picture 120 wide the chevron may reach column 112, which leaves seven columns to its
    // right.
    EXPECT_LE(chevronRight, picture.width() - 8) << "the chevron touches the border";
    const QRgb ground = picture.pixel(picture.width() / 2, 3);
    // Starts from impossible values that the first inked pixel replaces. There is such a pixel,
    // since the run was found with the same ground, tolerance and rows.
    int top = picture.height(), bottom = -1;
    for (int y = 2; y < picture.height() - 2; ++y)
        for (int x = chevronLeft; x <= chevronRight; ++x)
            if (!near(picture.pixel(x, y), ground, 40)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Compares middles: in a picture 30 high the middle is 14.5, and a chevron on rows 12 to 17
    // also gives 14.5. Two pixels either way are allowed.
    EXPECT_NEAR((top + bottom) / 2.0, (picture.height() - 1) / 2.0, 2.0) << "the chevron is off the text's line";
}

class PrivacySettingsScreenshot : public SettingsTest {
protected:
    void SetUp() override {
        // An unset variable reads as an empty string, so unset and empty both lead to the scratch
        // folder, which is removed with the fixture.
        folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
        if (folder.isEmpty()) folder = scratch.path();
        QDir().mkpath(folder);
    }
    // The settings window scrolled so that `target` (else the Privacy
    // section) is near the top.
    PrivacySettingsView& showPrivacy(const QString& target = QString()) {
        SettingsRootView& page = shownPage(SettingsTab::privacy);
        auto* view = find<PrivacySettingsView>(QStringLiteral("PrivacySettingsView"));
        EXPECT_NE(view, nullptr);
        settle();
        // The anchor's place is only known once the layout has settled, hence the settle() before
        // this and another after scrolling.
        QWidget* anchor = target.isEmpty() ? view : find<QWidget>(target);
        EXPECT_NE(anchor, nullptr);
        // The position is taken within the scrolled content, so the present scroll offset doesn't
        // matter. An anchor at 640 scrolls to 600, leaving 40 pixels above it. The scroll bar
        // itself keeps the value within its range.
        scrollBar(page)->setValue(anchor->mapTo(page.scrollArea()->widget(), QPoint(0, 0)).y() - 40);
        settle();
        return *view;
    }
    // Every window on the (offscreen) screen, as a user sees them.
    void saveScreen(const QString& name) {
        settle();
        // Menus and message boxes are windows of their own, which a grab of the settings window
        // would miss, so the whole screen is taken and cropped below.
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        ASSERT_FALSE(screen.isNull());
        // The check runs on each visible window separately, so a menu or a confirmation is checked
        // along with the settings window under it.
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible()) expectDrawnRight(shown, name);
        // The settings window's area, with what lies over it.
        const QPixmap window = screen.copy(coordinator->window()->geometry());
        ASSERT_TRUE(window.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }
    // A plain history with copies from three applications.
    void makePlainModelWithApplications() {
        {
            // The braces end the store and the permission for store calls before the model opens
            // the same database.
            const AllowStoreCallOnThisThread setUp;
            ClipStore store(databasePath(SecurityMode::plain),
                            QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName),
                            std::make_shared<PlainEncryptionManager>());
            const QStringList ids = {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("org.mozilla.firefox"),
                                     QStringLiteral("org.example.Tools")};
            const QStringList names = {QStringLiteral("Text Editor"), QStringLiteral("Firefox"),
                                       QStringLiteral("Tools & Utilities")};
            QList<MigratableClip> clips;
            for (int i = 0; i < ids.size(); ++i) {
                MigratableClip clip;
                clip.text = QStringLiteral("copied in %1").arg(names[i]);
                MigratableEvent copy;
                // Times of 1000, 1001 and 1002 give the three copies a definite order.
                copy.time = 1000 + i;
                copy.appBundle = ids[i];
                copy.appName = names[i];
                clip.events = {copy};
                // The application is set on the clip as well as on its single copy event, with the
                // same values.
                clip.appBundle = ids[i];
                clip.appName = names[i];
                clips.append(clip);
            }
            store.importBatch(clips, 1);
        }
        makeOpenPlainModel();
    }

    // A member and not a local, so that it lasts for the whole test, including the models and
    // windows remade within it.
    DisplayLanguageScope language{AppLanguage::english};
    QTemporaryDir scratch;
    QString folder;
};

TEST_F(PrivacySettingsScreenshot, SectionsAndConfirmations) {
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        const QString scheme = rawValue(mode);
        SCOPED_TRACE(scheme.toStdString());
        // Each scheme starts from nothing. The window, the model and the pool's work must be
        // finished before the folders are removed, or the old storage could still be in use while
        // it is deleted.
        coordinator.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        for (SecurityMode each : {SecurityMode::plain, SecurityMode::encrypted})
            QDir(modeFolder(each)).removeRecursively();
        // The pass before this one ended with an encrypted vault, which must not carry over into
        // the next plain model.
        vault->clearVault();

        makePlainModelWithApplications();
        model->setThemeMode(mode);
        model->upsertAppCapturePolicy(QStringLiteral("com.example.Passwords"), QStringLiteral("Passwords"),
                                      AppCapturePolicyAction::ignore);
        // This rule has no name, so its row shows the id as its title, unlike the two others.
        model->upsertAppCapturePolicy(QStringLiteral("org.example.Chat"), std::nullopt,
                                      AppCapturePolicyAction::sensitive);
        model->upsertAppCapturePolicy(QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"),
                                      AppCapturePolicyAction::sensitive);
        PrivacySettingsView& view = showPrivacy(QStringLiteral("AppCapturePolicyEditor"));
        // The suggestions are loaded in the background, and the menu has nothing to offer until
        // they arrive.
        ASSERT_TRUE(pumpUntil([&] { return !view.appPolicySuggestions().isEmpty(); }));
        settle();
        auto* recent = find<QToolButton>(QStringLiteral("AppPolicyRecentAppsMenu"));
        ASSERT_NE(recent, nullptr);
        expectChevronClear(recent);
        QMenu* menu = recent->menu();
        ASSERT_NE(menu, nullptr);
        // popup() returns at once, where exec() would block until the menu closed and no picture
        // could be taken. The menu opens at the button's lower left corner.
        menu->popup(recent->mapToGlobal(QPoint(0, recent->height())));
        saveScreen(QStringLiteral("settings-privacy-rules-") + scheme);
        menu->hide();

        showPrivacy();
        find<QPushButton>(QStringLiteral("SwitchSecurityModeButton"))->click();
        ASSERT_NE(view.openConfirmation(), nullptr);
        saveScreen(QStringLiteral("settings-privacy-switch-confirmation-") + scheme);
        // Declined, so the model stays in plain mode for the retention picture.
        view.openConfirmation()->reject();
        settle();

        auto* retention = find<QComboBox>(QStringLiteral("HistoryRetentionPicker"));
        const int days7 = retention->findData(QStringLiteral("days7"));
        // findData() gives -1 when no entry holds the value, and the third entry is used in that
        // case.
        retention->setCurrentIndex(days7 >= 0 ? days7 : 2);
        // Setting the index from code doesn't emit activated(), which Qt keeps for a user's
        // choice, so it is emitted by hand to make the view ask.
        emit retention->activated(retention->currentIndex());
        settle();
        ASSERT_NE(view.openConfirmation(), nullptr);
        saveScreen(QStringLiteral("settings-privacy-retention-confirmation-") + scheme);
        view.openConfirmation()->reject();
        settle();

        // Encrypted, unlocked, with the idle lock and the reveal lock on.
        coordinator.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        for (SecurityMode each : {SecurityMode::plain, SecurityMode::encrypted})
            QDir(modeFolder(each)).removeRecursively();
        // The vault comes before the mode and the model, so the model starts locked over an
        // existing password instead of asking for a new one.
        createVault();
        SecurityModeManager::set(SecurityMode::encrypted);
        makeModel();
        model->setThemeMode(mode);
        model->unlockWithPassword(QStringLiteral("correct horse"));
        // Unlocking finishes in the background. The page is opened only afterwards, when both
        // locks are on and their rows belong in the picture.
        ASSERT_TRUE(pumpUntil([&] { return model->isUnlocked(); })) << model->errorMessageText().toStdString();
        ASSERT_EQ(model->currentMode(), SecurityMode::encrypted);
        model->setIdleTimeoutEnabled(true);
        model->setSensitiveRevealRequiresAuth(true);
        showPrivacy();
        // Nothing lies over the window this time, so its own grab is enough.
        expectDrawnRight(coordinator->window(), QStringLiteral("settings-privacy-encrypted-") + scheme);
        ASSERT_TRUE(coordinator->window()->grab().save(
            QDir(folder).filePath(QStringLiteral("settings-privacy-encrypted-") + scheme + QStringLiteral(".png"))));
    }
}

}  // namespace
}  // namespace kavra::test
