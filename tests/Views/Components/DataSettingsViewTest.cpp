/*
 * Drives the settings window's data section the way a user does: press a button, choose in the
 * dialog, answer a fake file picker and, when the file is encrypted, fill in the password sheet.
 * The outcome is read from the app model's transfer message and error message and from the rows in
 * its store. History transfers run on after the click, so a test waits for them before it looks or
 * starts another; settings files are done when the picker's answer returns. Where both are
 * replaced, the coordinator with its window goes before the model it points to.
 */
#include "Views/SettingsFixture.h"

#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppPreferenceKeys.h"
#include "Views/Components/DataSettingsView.h"
#include "Views/Components/PasswordPromptSheet.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Theming.h"
#include "fakes/FakeFilePicking.h"
#include "support/ExportFiles.h"
#include "support/ImageBytes.h"
#include "support/PumpEvents.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kavra::test {
namespace {

// Id, text and time depend on i alone, so the same number gives an equal clip in each call and
// different numbers give clips that share none of the three. textClip(3) holds the text clip 3
// under the id event-3, with a time 3 above the base.
MigratableClip textClip(int i) {
    MigratableClip clip;
    clip.kind = ClipKind::textOnly;
    clip.text = QStringLiteral("clip %1").arg(i);
    MigratableEvent event;
    event.id = QStringLiteral("event-%1").arg(i);
    event.time = 1767225600 + i;
    clip.events = {event};
    return clip;
}

class DataSettingsTest : public SettingsTest {
protected:
    // Makes a model only when the test has not, then a new coordinator whose environment carries
    // the fake picker. The model is set first, so the page is shown with it in place. Calling this
    // again replaces the window, and widgets found in the old one are gone.
    DataSettingsView& open() {
        if (!model) makeOpenPlainModel();
        SettingsWindowEnvironment given = environment();
        given.filePicker = files;
        coordinator = std::make_unique<AppSettingsCoordinator>(given);
        coordinator->setAppModel(model.get());
        shownPage(SettingsTab::data);
        return *find<DataSettingsView>(QStringLiteral("DataSettingsView"));
    }
    DataSettingsView& view() { return *find<DataSettingsView>(QStringLiteral("DataSettingsView")); }
    QPushButton* button(const QString& name) { return find<QPushButton>(name); }

    // The buttons of the dialog now up, in order.
    QStringList dialogButtons() {
        QStringList texts;
        if (QMessageBox* box = view().activeDialog())
            for (QAbstractButton* b : box->buttons()) texts << b->text();
        return texts;
    }
    void choose(const QString& text) {
        // The assertions here leave only this helper and mark the test as failed; the caller goes
        // on with its next line.
        QMessageBox* box = view().activeDialog();
        ASSERT_NE(box, nullptr) << text.toStdString();
        // Returns with the click, since the click can close the box and the remaining buttons must
        // not be touched after it.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) return b->click();
        FAIL() << "no button " << text.toStdString();
    }
    void escapeDialog() {
        QMessageBox* box = view().activeDialog();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
        settle();
    }
    PasswordPromptSheet* sheet() { return view().passwordSheet(); }

    // An encrypted export derives its key with 600,000 rounds: seconds on a busy machine.
    QString waitForTransfer() {
        // The wait gives up at its limit, so a transfer that never ends fails the next line and
        // cannot hang the run.
        pumpUntil([&] { return !model->isDataTransferInProgress(); }, 120000);
        EXPECT_FALSE(model->isDataTransferInProgress());
        return model->dataTransferMessageText();
    }
    QString path(const QString& name) { return scratch.filePath(name); }

    // Every stored row as text: kind, title, text, file and image marks, event time.
    QStringList storedRows() {
        // Lets this thread call the store for as long as the object lives, which is until the rows
        // are returned.
        const AllowStoreCallOnThisThread allow;
        QStringList rows;
        for (const ClipListItem& item :
             model->store()->fetchRecentEvents(1000, 0, ClipSortMode::lastActivity, ClipFilterMode::all))
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(item.displayTitle, item.textContent.value_or(QString()))
                        .arg(item.isFile)
                        .arg(item.hasImage)
                        .arg(item.eventTime);
        // Sorted so that two histories compare equal whenever they hold the same rows, in
        // whichever order the store returns them. At most 1000 rows are fetched, well above the 50
        // used here.
        rows.sort();
        return rows;
    }
    qsizetype storedCount() { return storedRows().size(); }

    // A new plain history in place of the old one, with the page open on Data.
    void freshHistory() {
        // The order matters: the window points to the model, the model holds the store, and pool
        // threads may still be at work. Only when all three are done is the folder deleted, so
        // nothing still has its files in use; the next model then starts from an empty history.
        coordinator.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        QDir(modeFolder(SecurityMode::plain)).removeRecursively();
        makeOpenPlainModel();
        open();
    }

    // Returns as soon as the transfer has been started; the caller waits with waitForTransfer. The
    // password is used only for the encrypted mode.
    void exportThroughSection(ClipboardExportMode mode, const QString& file, const QString& password = {}) {
        button(QStringLiteral("ExportHistoryButton"))->click();
        choose(isEncrypted(mode) ? QStringLiteral("Export Encrypted (Default)") : QStringLiteral("Export Plain"));
        files->answer(path(file));
        if (isEncrypted(mode)) {
            ASSERT_NE(sheet(), nullptr);
            sheet()->field()->setText(password);
            sheet()->confirmButton()->click();
        }
    }
    // An absolute path is taken as it is, any other is looked up in the scratch folder. A password
    // tells the helper to expect the sheet; without one no sheet is looked for. The import may
    // still be running on return.
    void importThroughSection(const QString& file, const QString& password = {}) {
        button(QStringLiteral("ImportHistoryButton"))->click();
        choose(QStringLiteral("Import"));
        files->answer(file.startsWith(QLatin1Char('/')) ? file : path(file));
        if (!password.isEmpty()) {
            ASSERT_NE(sheet(), nullptr);
            sheet()->field()->setText(password);
            sheet()->confirmButton()->click();
        }
    }

    std::shared_ptr<FakeFilePicking> files = std::make_shared<FakeFilePicking>();
    TempDir scratch;
};

// Four sorts in turn by i % 4: text, image, file, text with HTML. Fifty clips give 13 texts, 13
// images, 12 files and 12 with HTML.
QList<MigratableClip> mixedClips(int count) {
    QList<MigratableClip> clips;
    for (int i = 0; i < count; ++i) {
        MigratableClip clip = textClip(i);
        switch (i % 4) {
            case 1:
                clip.kind = ClipKind::imageOnly;
                // An image clip carries no text, so what textClip filled in has to go.
                clip.text.reset();
                // The hue moves by 7 degrees a clip, so no two images are alike. It must stay
                // below 360: at 50 clips the last image is number 49 with hue 343, and number 53
                // would reach 371.
                clip.imageData = solidPng(QColor::fromHsv(i * 7, 200, 200));
                break;
            case 2:
                clip.isFile = true;
                clip.text = QStringLiteral("file:///tmp/report-%1.pdf").arg(i);
                break;
            case 3:
                clip.richTypes = {MigratableRichType{.itemIndex = 0,
                                                     .typeId = QStringLiteral("public.html"),
                                                     .data = QStringLiteral("<b>clip %1</b>").arg(i).toUtf8()}};
                break;
            default: break;
        }
        clips.append(clip);
    }
    return clips;
}

TEST_F(DataSettingsTest, ButtonsFollowTheLockTheMigrationAndATransfer) {
    const QStringList names{QStringLiteral("ResetAllButton"), QStringLiteral("ExportSettingsButton"),
                            QStringLiteral("ImportSettingsButton"), QStringLiteral("ExportHistoryButton"),
                            QStringLiteral("ImportHistoryButton")};
    // Each row gives the three flags and then the expected state of the buttons in the order of
    // names. A lock stops just the two history buttons, a migration stops all five, and a transfer
    // leaves Reset pressable, since its refusal comes after the confirmation.
    const struct {
        const char* state;
        bool unlocked, migrating, transferring;
        std::vector<bool> enabled;
    } cases[] = {
        {"idle", true, false, false, {true, true, true, true, true}},
        {"locked", false, false, false, {true, true, true, false, false}},
        {"migrating", true, true, false, {false, false, false, false, false}},
        {"transferring", true, false, true, {true, false, false, false, false}},
    };
    open();
    for (const auto& c : cases) {
        model->setUnlocked(c.unlocked);
        model->setMigrating(c.migrating);
        model->setDataTransferInProgress(c.transferring);
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(button(names[i])->isEnabled(), c.enabled[i]) << c.state << " " << names[i].toStdString();
    }
    model->setMigrating(false);
    model->setDataTransferInProgress(false);
}

TEST_F(DataSettingsTest, ExportAsksTheModeThenTheFileThenThePasswordAndKeepsNothing) {
    open();
    button(QStringLiteral("ExportHistoryButton"))->click();
    EXPECT_EQ(dialogButtons(), (QStringList{QStringLiteral("Export Encrypted (Default)"),
                                            QStringLiteral("Export Plain"), QStringLiteral("Cancel")}));
    EXPECT_EQ(view().activeDialog()->defaultButton()->text(), QStringLiteral("Export Encrypted (Default)"));
    escapeDialog();
    EXPECT_TRUE(files->picks.empty()) << "Escape is Cancel";

    button(QStringLiteral("ExportHistoryButton"))->click();
    choose(QStringLiteral("Export Plain"));
    ASSERT_EQ(files->picks.size(), 1u);
    // A reference into the fake's list, so it is used only before the next picker is opened.
    const FakeFilePicking::Pick& pick = files->picks.back();
    EXPECT_EQ(pick.kind, FakeFilePicking::Kind::save);
    EXPECT_EQ(pick.save.nameFilters, QStringList{QStringLiteral("*.kavra *.json")});
    EXPECT_EQ(pick.save.defaultName,
              QStringLiteral("KavraClipboardHistory-") + dataExportDateStamp() + QStringLiteral(".kavra"));
    EXPECT_EQ(pick.save.defaultSuffix, QStringLiteral("kavra"));
    EXPECT_EQ(pick.window, coordinator->window());
    files->answer(path(QStringLiteral("plain.kavra")));
    // A plain export needs no password, so the chosen file alone starts it.
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(waitForTransfer(), QStringLiteral("Exported history to plain.kavra."));

    button(QStringLiteral("ExportHistoryButton"))->click();
    choose(QStringLiteral("Export Encrypted (Default)"));
    files->answer(path(QStringLiteral("sealed.kavra")));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(view().hasPendingFile());
    EXPECT_EQ(sheet()->titleLabel()->text(), QStringLiteral("Export Password"));
    EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Export"));
    EXPECT_EQ(sheet()->field()->text(), QString());
    EXPECT_EQ(sheet()->field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet()->width(), 420);
    // Blanks alone are no password: the button is off, and Return must leave the sheet open as
    // well, or it would be a way round the button.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\n ")}) {
        sheet()->field()->setText(blank);
        EXPECT_FALSE(sheet()->confirmButton()->isEnabled());
        QTest::keyClick(sheet()->field(), Qt::Key_Return);
        ASSERT_NE(sheet(), nullptr);
    }
    sheet()->field()->setText(QStringLiteral("  secret words  "));
    EXPECT_TRUE(sheet()->confirmButton()->isEnabled());
    // Taken before Return because the sheet is then on its way out. The field is still read after
    // the key, so the sheet may be deleted no earlier than in settle, when events run.
    QLineEdit* field = sheet()->field();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QString()) << "cleared before the sheet goes";
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(view().hasPendingFile());
    EXPECT_EQ(waitForTransfer(), QStringLiteral("Exported history to sealed.kavra."));
    // Read back from the file itself: the message would look the same if the history had been
    // written unencrypted.
    EXPECT_EQ(AppModel::readStreamHeader(path(QStringLiteral("sealed.kavra"))).mode, ClipboardExportMode::encrypted);

    // Cancel and Escape forget the file and the text alike.
    for (const bool escape : {false, true}) {
        button(QStringLiteral("ExportHistoryButton"))->click();
        choose(QStringLiteral("Export Encrypted (Default)"));
        files->answer(path(QStringLiteral("never.kavra")));
        ASSERT_NE(sheet(), nullptr);
        // Kept across the closing, like the field above, to see that the typed text is wiped and
        // not merely out of sight.
        QLineEdit* typed = sheet()->field();
        typed->setText(QStringLiteral("typed"));
        if (escape) {
            QTest::keyClick(typed, Qt::Key_Escape);
        } else {
            sheet()->cancelButton()->click();
        }
        EXPECT_EQ(typed->text(), QString());
        settle();
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_FALSE(view().hasPendingFile());
    }
    // Another try after both ways out: the sheet must come up blank, with nothing left of what was
    // typed. By the end no file may exist at the path chosen three times.
    button(QStringLiteral("ExportHistoryButton"))->click();
    choose(QStringLiteral("Export Encrypted (Default)"));
    files->answer(path(QStringLiteral("never.kavra")));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->field()->text(), QString());
    sheet()->reject();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("never.kavra"))));
}

TEST_F(DataSettingsTest, ImportAsksForAPasswordOnlyWhenTheHeaderSaysSo) {
    const QList<MigratableClip> clips{textClip(1), textClip(2)};
    ASSERT_TRUE(writeFile(path(QStringLiteral("plain.kavra")), exportFileBytes(clips)));
    ASSERT_TRUE(writeFile(path(QStringLiteral("sealed.kavra")),
                          exportFileBytes(clips, {.mode = ClipboardExportMode::encrypted})));
    ASSERT_TRUE(writeFile(path(QStringLiteral("empty.kavra")), QByteArray()));
    open();

    // Goes as far as the picker's answer; what follows, a sheet, a transfer or a refusal, is for
    // the caller to check.
    const auto importThrough = [&](const QString& file) {
        button(QStringLiteral("ImportHistoryButton"))->click();
        EXPECT_EQ(dialogButtons(), (QStringList{QStringLiteral("Import"), QStringLiteral("Cancel")}));
        choose(QStringLiteral("Import"));
        ASSERT_EQ(files->picks.back().kind, FakeFilePicking::Kind::open);
        EXPECT_EQ(files->picks.back().open.nameFilters, QStringList{QStringLiteral("*.kavra *.json")});
        files->answer(path(file));
    };
    importThrough(QStringLiteral("plain.kavra"));
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(waitForTransfer(), QStringLiteral("Imported 2 clips. Skipped 0 already existing."));

    // A file refused for its header: said in the section where the user chose
    // it, in red, and in the main window's banner; where a parser stopped
    // is for the log.
    ASSERT_TRUE(
        writeFile(path(QStringLiteral("not-json.kavra")), QByteArray("{\"type\": \"header\", \"magic\": tru}\n")));
    for (const auto& [file, said] :
         {std::pair{QStringLiteral("empty.kavra"), QStringLiteral("Export file is missing header.")},
          std::pair{QStringLiteral("not-json.kavra"), QStringLiteral("Export file is malformed.")}}) {
        SCOPED_TRACE(file.toStdString());
        importThrough(file);
        EXPECT_EQ(sheet(), nullptr);
        // Neither file is waited for: the header is checked within the picker's answer, so the
        // refusal stands in the error message, the transfer message and the status line at once
        // and no transfer is running.
        EXPECT_EQ(model->errorMessageText(), QStringLiteral("Import failed: ") + said);
        EXPECT_FALSE(model->isDataTransferInProgress());
        EXPECT_EQ(model->dataTransferMessageText(), QStringLiteral("Import failed: ") + said);
        EXPECT_TRUE(model->dataTransferMessageIsError());
        EXPECT_EQ(find<QLabel>(QStringLiteral("DataTransferStatusLine"))->text(),
                  QStringLiteral("Import failed: ") + said);
        EXPECT_TRUE(find<QWidget>(QStringLiteral("DataTransferStatus"))->isVisibleTo(coordinator->window()));
    }

    importThrough(QStringLiteral("sealed.kavra"));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->titleLabel()->text(), QStringLiteral("Import Password"));
    EXPECT_EQ(sheet()->messageLabel()->text(), QStringLiteral("Enter password for encrypted export."));
    EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Import"));
    // A wrong password shows only once the transfer tries to decrypt, so the failure comes after a
    // wait and not with the picker's answer.
    sheet()->field()->setText(QStringLiteral("wrong"));
    sheet()->confirmButton()->click();
    EXPECT_TRUE(waitForTransfer().startsWith(QStringLiteral("Import failed: ")));
    EXPECT_TRUE(model->dataTransferMessageIsError());

    importThrough(QStringLiteral("sealed.kavra"));
    ASSERT_NE(sheet(), nullptr);
    sheet()->field()->setText(QStringLiteral(" correct horse "));
    sheet()->confirmButton()->click();
    // The sealed file holds the same two clips as the plain one imported earlier, so both are
    // skipped and none is new.
    EXPECT_EQ(waitForTransfer(), QStringLiteral("Imported 0 clips. Skipped 2 already existing."));
}

TEST_F(DataSettingsTest, TheStatusBlockShowsTheTransferThenItsMessageInGreyOrRed) {
    open();
    auto* title = find<QLabel>(QStringLiteral("DataTransferTitle"));
    auto* bar = find<QProgressBar>(QStringLiteral("DataTransferProgress"));
    auto* line = find<QLabel>(QStringLiteral("DataTransferStatusLine"));
    auto* status = find<QWidget>(QStringLiteral("DataTransferStatus"));
    // isVisibleTo asks whether the block would show if the window did, so the checks do not hang
    // on the window being on screen.
    EXPECT_FALSE(status->isVisibleTo(coordinator->window()));

    model->beginDataTransfer(QStringLiteral("Exporting History"), QStringLiteral("Preparing streamed export..."));
    model->setDataTransferProgress(0.25);
    EXPECT_TRUE(status->isVisibleTo(coordinator->window()));
    EXPECT_TRUE(title->isVisibleTo(coordinator->window()));
    EXPECT_EQ(title->text(), QStringLiteral("Exporting History"));
    // The bar counts in thousandths: 0.25 of the transfer is 250.
    EXPECT_EQ(bar->value(), 250);
    EXPECT_EQ(line->text(), QStringLiteral("Preparing streamed export..."));

    // A failure ends the transfer: the title and the bar go, and the line stays to carry the
    // message.
    model->updateDataTransferFailure(QStringLiteral("Export failed: disk full"));
    EXPECT_FALSE(title->isVisibleTo(coordinator->window()));
    EXPECT_FALSE(bar->isVisibleTo(coordinator->window()));
    EXPECT_EQ(line->text(), QStringLiteral("Export failed: disk full"));
    const Theme& theme = themeOf(line);
    EXPECT_FALSE(line->styleSheet().contains(cssColor(theme.textSecondary)));

    model->beginDataTransfer(QStringLiteral("Exporting Settings"), QStringLiteral("Writing settings file..."));
    // Starting again takes the failed state away, and the success turns the line grey once more.
    model->updateDataTransferSuccess(QStringLiteral("Exported settings to a.kavrasettings."));
    EXPECT_EQ(line->text(), QStringLiteral("Exported settings to a.kavrasettings."));
    EXPECT_TRUE(line->styleSheet().contains(cssColor(theme.textSecondary)));
}

// A transfer started with the section's top in view: its progress, then its
// outcome, are scrolled into view, however far below the fold they stand.
TEST_F(DataSettingsTest, TheStatusBlockIsScrolledIntoViewWhenItAppears) {
    open();
    SettingsRootView& page = *coordinator->page();
    auto* status = find<QWidget>(QStringLiteral("DataTransferStatus"));
    const auto inView = [&] {
        QWidget* viewport = page.scrollArea()->viewport();
        // The block's rectangle in the viewport's coordinates, where scrolling moves it; all of it
        // must lie inside, not just an edge.
        const QRect shown(status->mapTo(viewport, QPoint(0, 0)), status->size());
        return viewport->rect().contains(shown);
    };
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        // Back to the top in each round, as the first round has scrolled down and the block would
        // be in view already.
        scrollBar(page)->setValue(0);
        settle();
        model->beginDataTransfer(QStringLiteral("Exporting History"), QStringLiteral("Preparing streamed export..."));
        settle();
        EXPECT_TRUE(inView());
        if (failing)
            model->updateDataTransferFailure(QStringLiteral("Export failed: disk full"));
        else
            model->updateDataTransferSuccess(QStringLiteral("Exported history to a.kavraexport."));
        // Takes the block away, so the next round's start makes it appear anew, which is what sets
        // off the scrolling.
        model->clearDataTransferMessage();
        settle();
    }
}

TEST_F(DataSettingsTest, ResetErasesOnlyWhenConfirmedAndNeverDuringATransfer) {
    open();
    button(QStringLiteral("ResetAllButton"))->click();
    EXPECT_EQ(dialogButtons(), (QStringList{QStringLiteral("Erase all data"), QStringLiteral("Cancel")}));
    choose(QStringLiteral("Cancel"));
    EXPECT_TRUE(model->isUnlocked());
    EXPECT_NE(model->store(), nullptr);

    model->setDataTransferInProgress(true);
    // The button works during a transfer and the dialog comes up; the model refuses only after the
    // confirmation, and keeps its store.
    button(QStringLiteral("ResetAllButton"))->click();
    choose(QStringLiteral("Erase all data"));
    EXPECT_EQ(model->errorMessageText(), QStringLiteral("Finish import or export before resetting."));
    EXPECT_NE(model->store(), nullptr);
    model->setDataTransferInProgress(false);

    button(QStringLiteral("ResetAllButton"))->click();
    choose(QStringLiteral("Erase all data"));
    settle();
    // After the reset the model is locked and puts the mode picker up, as nothing is left to open.
    EXPECT_FALSE(model->isUnlocked());
    EXPECT_TRUE(model->showModePicker());
}

// The sheet's own texts stay English; its placeholder and Cancel follow the
// display language, as the section's buttons and dialogs do.
TEST_F(DataSettingsTest, TheSheetKeepsItsEnglishTextsInEveryLanguage) {
    makeOpenPlainModel();
    model->setAppLanguage(AppLanguage::japanese);
    open();
    EXPECT_EQ(button(QStringLiteral("ExportHistoryButton"))->text(), QStringLiteral("書き出す"));
    button(QStringLiteral("ExportHistoryButton"))->click();
    // value(0) gives an empty string when no dialog is up, so the check fails without reading past
    // the list.
    EXPECT_EQ(dialogButtons().value(0), QStringLiteral("暗号化して書き出す (デフォルト)"));
    choose(QStringLiteral("暗号化して書き出す (デフォルト)"));
    files->answer(path(QStringLiteral("sealed.kavra")));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->titleLabel()->text(), QStringLiteral("Export Password"));
    EXPECT_EQ(sheet()->messageLabel()->text(), QStringLiteral("Set a password for encrypted export."));
    EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Export"));
    EXPECT_EQ(sheet()->field()->placeholderText(), QStringLiteral("パスワード"));
    EXPECT_EQ(sheet()->cancelButton()->text(), QStringLiteral("キャンセル"));
    sheet()->reject();
    model->setAppLanguage(AppLanguage::english);
}

// Through the section only: 50 mixed clips out, encrypted (the password with
// blanks around it) and plain, and into a fresh history, where they come out
// equal; a second import finds them all.
TEST_F(DataSettingsTest, HistoryRoundTripsThroughTheSection) {
    makeOpenPlainModel();
    {
        const AllowStoreCallOnThisThread allow;
        model->store()->importBatch(mixedClips(50), 0);
    }
    const QStringList before = storedRows();
    ASSERT_EQ(before.size(), 50);
    open();
    exportThroughSection(ClipboardExportMode::encrypted, QStringLiteral("sealed.kavra"),
                         QStringLiteral("  two words  "));
    EXPECT_EQ(waitForTransfer(), QStringLiteral("Exported history to sealed.kavra."));
    exportThroughSection(ClipboardExportMode::plain, QStringLiteral("plain.kavra"));
    EXPECT_EQ(waitForTransfer(), QStringLiteral("Exported history to plain.kavra."));

    // The export was given the password with two blanks on either side and is opened here without
    // them, so blanks at the ends are not part of the password.
    for (const auto& [file, password] : {std::pair(QStringLiteral("sealed.kavra"), QStringLiteral("two words")),
                                         std::pair(QStringLiteral("plain.kavra"), QString())}) {
        SCOPED_TRACE(file.toStdString());
        // Each file goes into an empty history, so the rows found afterwards can come only from
        // that file.
        freshHistory();
        ASSERT_EQ(storedCount(), 0);
        importThroughSection(file, password);
        EXPECT_EQ(waitForTransfer(), QStringLiteral("Imported 50 clips. Skipped 0 already existing."));
        EXPECT_EQ(storedRows(), before);
    }
    // The history still holds the plain import, so all 50 are known and the rows must not change.
    importThroughSection(QStringLiteral("plain.kavra"));
    EXPECT_EQ(waitForTransfer(), QStringLiteral("Imported 0 clips. Skipped 50 already existing."));
    EXPECT_EQ(storedRows(), before);
}

TEST_F(DataSettingsTest, SettingsRoundTripThroughTheSectionAndTheOpenSectionsShowThem) {
    // Lives in this body while the model that points to it is a fixture member, so the window and
    // the model are dropped by hand at the end, before the manager goes.
    SidebarManager sidebar;
    AppModelOptions given = options();
    given.sidebarManager = &sidebar;
    SecurityModeManager::set(SecurityMode::plain);
    makeModel(std::move(given));
    // Width, edge, padding and the timeout below differ from what is set after the export, so
    // their checks after the import can pass only if the file brought the values back.
    sidebar.setPreferredLayout(640, SidebarPlacementEdge::left, 24);
    hotkeys->updateShortcut(
        {.keyCode = 40, .modifiersRawValue = SidebarShortcut::ctrlFlag | SidebarShortcut::shiftFlag});
    model->setIdleTimeoutMinutes(15);
    open();
    button(QStringLiteral("ExportSettingsButton"))->click();
    ASSERT_EQ(files->picks.back().kind, FakeFilePicking::Kind::save);
    EXPECT_EQ(files->picks.back().save.defaultName,
              QStringLiteral("KavraSettings-") + dataExportDateStamp() + QStringLiteral(".kavrasettings"));
    EXPECT_EQ(files->picks.back().save.nameFilters, QStringList{QStringLiteral("*.kavrasettings *.json")});
    EXPECT_EQ(files->picks.back().save.defaultSuffix, QStringLiteral("kavrasettings"));
    files->answer(path(QStringLiteral("prefs.kavrasettings")));
    // No waiting here: the settings file has been written by the time the picker's answer returns.
    EXPECT_EQ(model->dataTransferMessageText(), QStringLiteral("Exported settings to prefs.kavrasettings."));

    sidebar.setPreferredLayout(900, SidebarPlacementEdge::right, 0);
    hotkeys->resetToDefault();
    model->setIdleTimeoutMinutes(5);
    button(QStringLiteral("ImportSettingsButton"))->click();
    ASSERT_EQ(files->picks.back().kind, FakeFilePicking::Kind::open);
    files->answer(path(QStringLiteral("prefs.kavrasettings")));
    EXPECT_EQ(model->dataTransferMessageText(), QStringLiteral("Imported settings from prefs.kavrasettings."));
    EXPECT_EQ(model->idleTimeoutMinutes(), 15);
    EXPECT_EQ(sidebar.preferredWidthValue(), 640);
    EXPECT_EQ(find<QLabel>(QStringLiteral("SidebarWidthValue"))->text(), QStringLiteral("640 px"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("SidebarEdgePaddingValue"))->text(), QStringLiteral("24 px"));
    EXPECT_TRUE(find<SettingsChip>(QStringLiteral("SidebarEdgeLeftButton"))->isSelected());
    EXPECT_EQ(find<QLabel>(QStringLiteral("ShortcutLabel"))->text(), QStringLiteral("Ctrl+Shift+K"));
    coordinator.reset();
    model.reset();
}

// Each kind of file (history, settings) has its own folder: the home folder
// until a file of that kind is chosen, then that file's folder, also in a new
// window; a folder that is gone gives the home folder again. Never the
// working folder the process was started in.
TEST_F(DataSettingsTest, FileDialogsOpenInTheHomeFolderThenWhereAFileOfTheirKindWasChosen) {
    const QString started = QDir::currentPath();
    // Moves the process into the scratch folder, so a dialog that fell back on the working folder
    // would be told apart from one in the home folder.
    ASSERT_TRUE(QDir::setCurrent(scratch.path()));
    const QString home = QDir::homePath();
    ASSERT_NE(home, scratch.path());
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("settings files")));
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("history files")));
    const QString settingsFolder = path(QStringLiteral("settings files"));
    const QString historyFolder = path(QStringLiteral("history files"));
    open();
    // The folder each button's dialog opens in; the dialog is answered with `answer`.
    auto folderOf = [&](const QString& buttonName, const std::optional<QString>& answer = std::nullopt) {
        button(buttonName)->click();
        if (buttonName == QStringLiteral("ExportHistoryButton")) choose(QStringLiteral("Export Plain"));
        if (buttonName == QStringLiteral("ImportHistoryButton")) choose(QStringLiteral("Import"));
        EXPECT_TRUE(files->isWaiting()) << buttonName.toStdString();
        // A copy, because the folder is read after the answer and the events it sets off.
        const FakeFilePicking::Pick pick = files->picks.back();
        files->answer(answer);
        settle();
        return pick.kind == FakeFilePicking::Kind::save ? pick.save.folder : pick.open.folder;
    };
    const QString exportSettings = QStringLiteral("ExportSettingsButton");
    const QString importSettings = QStringLiteral("ImportSettingsButton");
    const QString exportHistory = QStringLiteral("ExportHistoryButton");
    const QString importHistory = QStringLiteral("ImportHistoryButton");

    for (const QString& name : {exportSettings, importSettings, exportHistory, importHistory})
        EXPECT_EQ(folderOf(name), home) << name.toStdString();  // cancelled: nothing remembered

    // The folder returned is the one the dialog opened in, before its answer counts, so this still
    // says home and the next line shows what was remembered.
    EXPECT_EQ(folderOf(exportSettings, settingsFolder + QStringLiteral("/prefs.kavrasettings")), home);
    EXPECT_EQ(folderOf(importSettings), settingsFolder);
    EXPECT_EQ(folderOf(exportHistory), home);
    EXPECT_EQ(folderOf(exportHistory, historyFolder + QStringLiteral("/history.kavra")), home);
    // The export runs on after the answer, and while it does the history buttons are disabled and
    // a click would do nothing.
    waitForTransfer();
    EXPECT_EQ(folderOf(importHistory), historyFolder);
    EXPECT_EQ(folderOf(exportSettings), settingsFolder);

    // A new settings window remembers them; a removed folder is not offered.
    coordinator.reset();
    // The old window is gone, so the folders can reach the new one only through what is kept
    // outside it.
    open();
    EXPECT_EQ(folderOf(exportHistory), historyFolder);
    ASSERT_TRUE(QDir(settingsFolder).removeRecursively());
    EXPECT_EQ(folderOf(importSettings), home);
    // Back to the old folder before the scratch folder is deleted under the process.
    QDir::setCurrent(started);
}

// Hostile or broken files: a clear message in the right channel and nothing
// stored or changed; nothing is read on the GUI thread that could hold it.
TEST_F(DataSettingsTest, BrokenFilesReportAndChangeNothing) {
    makeOpenPlainModel();
    {
        const AllowStoreCallOnThisThread allow;
        model->store()->importBatch(mixedClips(8), 0);
    }
    ASSERT_TRUE(writeFile(path(QStringLiteral("empty.kavra")), QByteArray()));
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does here. A section that tried would hang the test.
    ASSERT_EQ(::mkfifo(path(QStringLiteral("fifo.kavra")).toLocal8Bit().constData(), 0600), 0);
    const QByteArray sealed = exportFileBytes(mixedClips(3), {.mode = ClipboardExportMode::encrypted});
    ASSERT_TRUE(writeFile(path(QStringLiteral("sealed.kavra")), sealed));
    ASSERT_TRUE(writeFile(path(QStringLiteral("truncated.kavra")), exportFileBytes(mixedClips(3)).left(400)));
    ASSERT_TRUE(writeFile(path(QStringLiteral("malformed.kavrasettings")), QByteArray("{\"magic\": ")));
    // 1,048,586 bytes of blanks, ten more than 1 MiB, and no JSON in them.
    ASSERT_TRUE(writeFile(path(QStringLiteral("huge.kavrasettings")), QByteArray(1024 * 1024 + 10, ' ')));
    ASSERT_EQ(::mkfifo(path(QStringLiteral("fifo.kavrasettings")).toLocal8Bit().constData(), 0600), 0);
    open();
    const QStringList rows = storedRows();
    // Every preference but the folders the file dialogs remember, which
    // follow the files chosen whatever they hold.
    const auto preferences = [this] {
        // Reads the file on disk, not the values in memory. A file that cannot be opened gives an
        // empty object.
        QFile file(defaults().filePath());
        QJsonObject stored =
            QJsonDocument::fromJson(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()).object();
        stored.remove(AppPreferenceKeys::historyFileFolder);
        stored.remove(AppPreferenceKeys::settingsFileFolder);
        return stored;
    };
    const QJsonObject prefsBefore = preferences();

    for (const QString& file : {QStringLiteral("empty.kavra"), QStringLiteral("fifo.kavra")}) {
        SCOPED_TRACE(file.toStdString());
        // Cleared first, or the message from the file before would satisfy the check.
        model->setErrorMessage(std::nullopt);
        // A FIFO is refused, not read: this returns at once.
        importThroughSection(file);
        EXPECT_TRUE(model->errorMessageText().startsWith(QStringLiteral("Import failed: ")));
        EXPECT_EQ(sheet(), nullptr);
        // Both files are refused before a transfer starts, so there is nothing to wait for.
        EXPECT_FALSE(model->isDataTransferInProgress());
    }
    EXPECT_EQ(model->errorMessageText().isEmpty(), false);

    const auto expectRedStatus = [this] {
        EXPECT_TRUE(model->dataTransferMessageText().startsWith(QStringLiteral("Import failed: ")))
            << model->dataTransferMessageText().toStdString();
        EXPECT_TRUE(model->dataTransferMessageIsError());
        EXPECT_TRUE(find<QWidget>(QStringLiteral("DataTransferStatus"))->isVisibleTo(coordinator->window()));
    };
    importThroughSection(QStringLiteral("sealed.kavra"), QStringLiteral("wrong password"));
    waitForTransfer();
    expectRedStatus();
    importThroughSection(QStringLiteral("truncated.kavra"));
    waitForTransfer();
    expectRedStatus();
    for (const QString& file : {QStringLiteral("malformed.kavrasettings"), QStringLiteral("huge.kavrasettings"),
                                QStringLiteral("fifo.kavrasettings")}) {
        SCOPED_TRACE(file.toStdString());
        button(QStringLiteral("ImportSettingsButton"))->click();
        // Settings are read within the answer, so the red status stands when it returns, for the
        // FIFO too.
        files->answer(path(file));
        expectRedStatus();
    }
    // Seven failed imports later, the rows and the preferences are what they were.
    EXPECT_EQ(storedRows(), rows);
    EXPECT_EQ(preferences(), prefsBefore);
}

}  // namespace
}  // namespace kavra::test
