// The migration window over real switches: which face it shows, what a close
// does in each state, the password form's submissions, the progress card and
// the window's lifecycle.
#include "Views/MigrationPromptFixture.h"
#include "ViewModels/VaultLock.h"

#include "Models/LanguageManager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace kavra;
using namespace kavra::test;

namespace {

using Face = MigrationPasswordPrompt::Face;

// Adds nothing to the fixture; it only groups the tests of which face shows. They share one path:
// seed a plain history, arm the target folder's store where a hold or failure is wanted, start the
// switch, submit the form, then read the prompt and the model together.
class MigrationPromptFaces : public MigrationPromptTest {};

// needsSetup, running, finished and failed in each direction: the form only
// while no vault password exists; otherwise the card, which after a failure
// shows the failure and an enabled "Done".
TEST_F(MigrationPromptFaces, TheFormShowsOnlyWhileTheVaultNeedsAPassword) {
    makeSeededPlainModel(25);
    // Arming has to come before the switch. The store factory takes the folder's entry out of
    // `armedFor` when it opens that store, so an entry added later would only reach the next
    // opening.
    arm(SecurityMode::encrypted, {.held = "importBatch"});
    startSwitchToEncrypted();
    EXPECT_EQ(prompt()->face(), Face::form);
    EXPECT_TRUE(prompt()->passwordField()->isVisible());
    EXPECT_FALSE(card()->isVisible());

    submit(password, password);
    // `gate` locks a weak pointer and gives null until the encrypted folder's store has been
    // opened. The wait on the next line dereferences it, so the test stops here if submitting
    // opened no store.
    ASSERT_TRUE(gate(SecurityMode::encrypted));
    ASSERT_TRUE(pumpUntil([&] { return gate(SecurityMode::encrypted)->isHeld(); }));
    // The hold is reached by the import, while the face changes on this thread. Running the
    // pending events lets the window catch up with the model before it is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->isMigrating());
    EXPECT_FALSE(model->migrationFinished());
    EXPECT_EQ(prompt()->face(), Face::card);
    EXPECT_TRUE(card()->isVisible());
    EXPECT_FALSE(prompt()->passwordField()->isVisible());
    EXPECT_FALSE(card()->closeButton()->isEnabled());
    EXPECT_EQ(card()->closeButton()->text(), QStringLiteral("Migrating..."));

    // The import stays at the gate until this call, so the running state above could be checked
    // without racing a migration of only 25 clips.
    gate(SecurityMode::encrypted)->release();
    settleMigration();
    EXPECT_FALSE(model->errorMessage()) << model->errorMessageText().toStdString();
    EXPECT_EQ(prompt()->face(), Face::card);
    EXPECT_TRUE(card()->closeButton()->isEnabled());
    EXPECT_EQ(card()->closeButton()->text(), QStringLiteral("Done"));
}

TEST_F(MigrationPromptFaces, AFailedSwitchToEncryptedShowsTheFailureAndDone) {
    makeSeededPlainModel(25);
    // The first `importBatch` on the encrypted folder's store throws the injected step error. Only
    // that one call fails, which is enough to end the switch.
    arm(SecurityMode::encrypted, {.failing = "importBatch"});
    startSwitchToEncrypted();
    submit(password, password);
    settleMigration();
    ASSERT_TRUE(model->errorMessage());
    // The failure leaves the model in plain mode with `needsSetup` false. That second value is
    // what keeps the form, and its cancel button, from coming back in place of the card.
    EXPECT_EQ(model->securityMode(), SecurityMode::plain);
    EXPECT_FALSE(model->needsSetup());
    EXPECT_EQ(prompt()->face(), Face::card);
    EXPECT_EQ(prompt()->findChild<QLabel*>(QStringLiteral("MigrationProgressDetail"))->text(), *model->errorMessage());
    EXPECT_TRUE(card()->closeButton()->isEnabled());
    EXPECT_FALSE(prompt()->cancelButton()->isVisible());
    card()->closeButton()->click();
    EXPECT_FALSE(windowShown());
    // The plain history must come through a failed switch whole: the 25 seeded clips are still the
    // ones the model's mode stores.
    EXPECT_EQ(storedClips(), 25);
}

// Needs a completed switch to encrypted first, so that there is a real vault and 25 encrypted
// clips to lose when the way back fails.
TEST_F(MigrationPromptFaces, AFailedSwitchToPlainOffersOnlyDoneAndTheVaultStillOpens) {
    switchToEncryptedThroughTheWindow(25);
    ASSERT_EQ(model->securityMode(), SecurityMode::encrypted);
    card()->closeButton()->click();
    ASSERT_FALSE(windowShown());

    // Armed only now because `makeSeededPlainModel` already opened the plain folder's store once.
    // An entry set before that would have been used up by the first opening and not by the switch
    // back.
    arm(SecurityMode::plain, {.failing = "importBatch"});
    model->switchToPlainMode();
    // The switch to plain asks for no password, so `startSwitchToEncrypted`, which waits for
    // `needsSetup`, does not fit here; the test waits for the window alone.
    ASSERT_TRUE(pumpUntil([&] { return windowShown(); }));
    settleMigration();
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(model->securityMode(), SecurityMode::encrypted);
    EXPECT_EQ(prompt()->face(), Face::card);
    // The cancel (which would erase the reopened vault) cannot be reached.
    EXPECT_FALSE(prompt()->cancelButton()->isVisible());
    EXPECT_FALSE(prompt()->createButton()->isVisible());
    EXPECT_EQ(prompt()->findChild<QLabel*>(QStringLiteral("MigrationProgressDetail"))->text(), *model->errorMessage());
    ASSERT_TRUE(card()->closeButton()->isEnabled());
    card()->closeButton()->click();
    EXPECT_FALSE(windowShown());
    EXPECT_FALSE(model->isPasswordPromptPresented());

    // Unlocking with the original password and counting 25 clips shows that the failed switch
    // changed neither the vault's password nor the encrypted history.
    model->unlockWithPassword(password);
    ASSERT_TRUE(pumpUntil([&] { return model->isUnlocked(); })) << model->errorMessageText().toStdString();
    EXPECT_EQ(storedClips(), 25);
}

// Lets one test body run each state through both ways of closing, so that the window's close and
// Escape are held to the same outcome.
class MigrationPromptClosing : public MigrationPromptTest {
protected:
    enum class Request { closeButton, escape };

    // Asks the window to close as the window manager's close or Escape does;
    // true when it went.
    bool requestClose(Request request) {
        QWidget* window = coordinator->window();
        if (request == Request::closeButton) {
            window->close();
        } else {
            // From the widget in front; what it does not use goes up to the window.
            MigrationPasswordPrompt* shown = prompt();
            QWidget* target = window;
            if (shown && shown->passwordField()->isVisible())
                target = shown->passwordField();
            else if (shown && shown->card()->isVisible())
                target = shown->card()->closeButton();
            // The key goes to the password field on the form and to the card's button on the card.
            // With neither visible it goes to the window itself, so a key is sent in any case.
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QCoreApplication::processEvents();
        // `windowShown` is false for a hidden window as well as for one the coordinator no longer
        // has, so both count as gone.
        return !windowShown();
    }
};

// The states are steps of one story and their order matters. The cancelled switch leaves a plain
// model that can switch again, the held switch is released to reach the finished state, and the
// encrypted vault it produced is what the failing switch to plain starts from. The whole story
// runs once for each kind of request.
TEST_F(MigrationPromptClosing, EachStateGivesItsOutcome) {
    for (const Request request : {Request::closeButton, Request::escape}) {
        SCOPED_TRACE(request == Request::closeButton ? "close" : "escape");
        // needsSetup: the switch is cancelled.
        makeSeededPlainModel(5);
        startSwitchToEncrypted();
        EXPECT_TRUE(requestClose(request));
        EXPECT_FALSE(model->needsSetup());
        EXPECT_EQ(model->securityMode(), SecurityMode::plain);
        EXPECT_FALSE(model->isPasswordPromptPresented());
        EXPECT_EQ(storedClips(), 5);

        // Running: refused, nothing changes.
        arm(SecurityMode::encrypted, {.held = "importBatch"});
        // Starts on the same model as the cancelled switch, so it also shows that a cancel leaves
        // the model able to begin again.
        startSwitchToEncrypted();
        submit(password, password);
        ASSERT_TRUE(pumpUntil([&] { return gate(SecurityMode::encrypted)->isHeld(); }));
        QCoreApplication::processEvents();
        // Taken while the import waits at the gate, so no progress can change the text meanwhile.
        // A difference after the close request would come from the request itself.
        const QString detail = model->migrationDetail();
        EXPECT_FALSE(requestClose(request));
        EXPECT_TRUE(model->isMigrating());
        EXPECT_FALSE(model->migrationFinished());
        EXPECT_EQ(model->migrationDetail(), detail);
        EXPECT_TRUE(model->isPasswordPromptPresented());

        // Finished: the overlay is dismissed.
        gate(SecurityMode::encrypted)->release();
        settleMigration();
        EXPECT_TRUE(requestClose(request));
        EXPECT_FALSE(model->isMigrating());
        EXPECT_FALSE(model->migrationFinished());
        EXPECT_TRUE(model->migrationTitle().isEmpty());
        EXPECT_FALSE(model->isPasswordPromptPresented());

        // Failed: as finished.
        arm(SecurityMode::plain, {.failing = "importBatch"});
        model->switchToPlainMode();
        ASSERT_TRUE(pumpUntil([&] { return windowShown(); }));
        settleMigration();
        ASSERT_TRUE(model->errorMessage());
        EXPECT_TRUE(requestClose(request));
        EXPECT_FALSE(model->migrationFinished());
        EXPECT_FALSE(model->isPasswordPromptPresented());

        // The model gone: the close goes, nothing else.
        coordinator->present(*model);
        model.reset();
        // Waits out the work the destroyed model may have left in the global pool, so that the
        // close is tried with nothing still running behind it.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(requestClose(request));

        // The round leaves clips, a vault and its password behind. The next one expects exactly 5
        // stored clips and a form asking for a new password, so folders, vault, window and
        // coordinator are all cleared.
        startOver();
    }
}

// Presents without starting a switch, which shows that the mark follows `present` and `dismiss`
// and does not depend on `needsSetup`.
TEST_F(MigrationPromptClosing, DismissClearsThePresentedMark) {
    makeSeededPlainModel(2);
    coordinator->present(*model);
    ASSERT_TRUE(model->isPasswordPromptPresented());
    coordinator->dismiss();
    EXPECT_FALSE(model->isPasswordPromptPresented());
    EXPECT_FALSE(windowShown());
}

// Each test starts with the form open over 3 plain clips and no vault password yet.
class MigrationPromptForm : public MigrationPromptTest {
protected:
    void SetUp() override {
        makeSeededPlainModel(3);
        startSwitchToEncrypted();
        // `hasFocus` is true only in the active window, so the focus check after Return would fail
        // on an inactive one.
        coordinator->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(coordinator->window()));
    }
    // Gives the text only while the box is visible. A hidden box may still hold an old message,
    // and the marker keeps that from passing for a shown one.
    QString shownError() const {
        return prompt()->errorBox()->isVisible() ? prompt()->errorBox()->text() : QStringLiteral("<none>");
    }
};

TEST_F(MigrationPromptForm, ReturnSubmitsOnlyFromTheConfirmationAndRefusesAMismatch) {
    struct Case {
        const char* name;
        QString typed;
        QString confirmation;
    };
    // Two empty fields are equal and still refused. In the last case both sides look the same, but
    // the first has 4 code units and the second 5 (the accent is a separate one). They are
    // compared without normalization and count as a mismatch.
    const Case cases[] = {{"both empty", {}, {}},
                          {"mismatch", QStringLiteral("one"), QStringLiteral("two")},
                          {"composed against decomposed", QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt()->passwordField()->setText(c.typed);
        prompt()->confirmField()->setText(c.confirmation);
        EXPECT_FALSE(prompt()->createButton()->isEnabled());
        // Return in the confirmation field reaches the submission even though the button is
        // disabled, and this is how the user gets to see why nothing can be created.
        QTest::keyClick(prompt()->confirmField(), Qt::Key_Return);
        EXPECT_EQ(shownError(), QStringLiteral("Passwords must match."));
        EXPECT_TRUE(model->needsSetup());
        // Together with `needsSetup` this shows that the refusal came before any vault creation
        // was started.
        EXPECT_FALSE(model->isUnlockInProgress());
    }

    prompt()->passwordField()->setText(QStringLiteral("same"));
    prompt()->confirmField()->setText(QStringLiteral("same"));
    // The fields now match, so a submission would succeed. That makes this a real check that
    // Return in the first field only moves the focus on.
    prompt()->passwordField()->setFocus();
    QTest::keyClick(prompt()->passwordField(), Qt::Key_Return);
    EXPECT_TRUE(prompt()->confirmField()->hasFocus());
    EXPECT_FALSE(model->isUnlockInProgress());
    EXPECT_TRUE(model->needsSetup());
}

TEST_F(MigrationPromptForm, PasswordsAreTakenUntrimmedAndTheVaultOpensWithExactlyThem) {
    // One character is enough, and three spaces are a password like any other. Trimming would turn
    // the second into an empty text, which the form refuses.
    for (const QString& typed : {QStringLiteral("x"), QStringLiteral("   ")}) {
        SCOPED_TRACE(typed.toStdString());
        // The first round uses the model from `SetUp`. `startOver` at the end of a round resets
        // it, so the second round has to build its own.
        if (!model) {
            makeSeededPlainModel(3);
            startSwitchToEncrypted();
        }
        prompt()->passwordField()->setText(typed);
        prompt()->confirmField()->setText(typed);
        EXPECT_TRUE(prompt()->createButton()->isEnabled());
        QTest::keyClick(prompt()->confirmField(), Qt::Key_Return);
        settleMigration();
        ASSERT_FALSE(model->errorMessage()) << model->errorMessageText().toStdString();
        // The migration leaves the vault unlocked, so it is locked first to make the two attempts
        // below depend on the password given.
        vault->lockVault();
        // A wrong password has to fail, or the success on the next line would prove nothing. The
        // attempts are "x?" for "x", and "?" for the three spaces.
        EXPECT_ANY_THROW(vault->unlockWithPassword(typed.trimmed() + QStringLiteral("?")));
        EXPECT_NO_THROW(vault->unlockWithPassword(typed));

        startOver();
    }
}

TEST_F(MigrationPromptForm, AFailedVaultCreationShowsTheModelsMessageAndKeepsTheFields) {
    // Set before submitting, so the creation fails when it writes the salt to the secret store.
    secrets->failWrites(EncryptionManager::saltAccount, -25293);
    submit(QStringLiteral("secret"), QStringLiteral("secret"));
    // Waits for both the end of the attempt and its message, since the form is checked in its
    // settled state and not while it is busy.
    ASSERT_TRUE(pumpUntil([&] { return !model->isUnlockInProgress() && model->errorMessage(); }));
    // Only the beginning is compared; what follows comes from the underlying error.
    EXPECT_TRUE(shownError().startsWith(QStringLiteral("Failed to initialize vault: "))) << shownError().toStdString();
    EXPECT_EQ(prompt()->passwordField()->text(), QStringLiteral("secret"));
    EXPECT_EQ(prompt()->confirmField()->text(), QStringLiteral("secret"));
    EXPECT_EQ(prompt()->face(), Face::form);
    EXPECT_TRUE(model->needsSetup());

    // "Passwords must match." gives way to the model's next message, and a
    // cleared message takes the box away.
    prompt()->confirmField()->setText(QStringLiteral("other"));
    // At this point the model still holds its own message from the failed creation, and the form's
    // mismatch text has to take precedence over it.
    QTest::keyClick(prompt()->confirmField(), Qt::Key_Return);
    EXPECT_EQ(shownError(), QStringLiteral("Passwords must match."));
    model->setErrorMessage(QStringLiteral("From the model"));
    EXPECT_EQ(shownError(), QStringLiteral("From the model"));
    model->setErrorMessage(std::nullopt);
    EXPECT_EQ(shownError(), QStringLiteral("<none>"));
}

// Submits once, then tries three more ways while the first is still at work. The count at the end
// shows whether any of them got through.
TEST_F(MigrationPromptForm, WhileTheKeyIsDerivedTheFormIsBusyAndCallsNothing) {
    // Vault creations started: busy spells that begin while the vault still
    // needs its password (the unlock's own pass afterwards is not one).
    int derivations = 0;
    // The signal fires on both edges of a busy spell. Requiring `isUnlockInProgress` counts only
    // the start, and requiring `needsSetup` leaves out unlocks that follow once the password
    // exists.
    QObject::connect(&model->vaultLock(), &VaultLock::isUnlockInProgressChanged, [&] {
        if (model->isUnlockInProgress() && model->needsSetup()) ++derivations;
    });
    submit(password, password);
    // Checked without pumping events: the model is busy as soon as the click returns, so there is
    // no gap in which a second submission could slip in.
    ASSERT_TRUE(model->isUnlockInProgress());
    EXPECT_TRUE(prompt()->isBusy());
    EXPECT_FALSE(prompt()->createButton()->isEnabled());
    EXPECT_FALSE(prompt()->cancelButton()->isEnabled());
    EXPECT_TRUE(prompt()->findChild<QWidget*>(QStringLiteral("MigrationPasswordBusy"))->isVisible());
    // A click on a disabled button does nothing in Qt, so Return and the direct `attemptSetup`
    // call below are what test the form's own guard.
    prompt()->createButton()->click();
    QTest::keyClick(prompt()->confirmField(), Qt::Key_Return);
    prompt()->attemptSetup();
    // The extra attempts are dropped silently; being busy is not reported as an error.
    EXPECT_EQ(shownError(), QStringLiteral("<none>"));
    settleMigration();
    // Read after the migration has settled, so that a second creation that started late would be
    // counted too.
    EXPECT_EQ(derivations, 1);
    EXPECT_FALSE(model->errorMessage()) << model->errorMessageText().toStdString();
}

// The form's texts for the totals the model may hold.
TEST_F(MigrationPromptTest, TheFormNamesTheClipsToEncrypt) {
    makeSeededPlainModel(1);
    struct Case {
        qint64 total;
        const char* subtitle;
        const char* cancel;
    };
    // The database holds 1 clip throughout, so these numbers can only come from the model's total.
    // A total of 0 drops the number from the subtitle and turns the cancel into "Go Back"; 1 takes
    // the singular.
    const Case cases[] = {
        {4000, "Create a password to encrypt 4000 clips.", "Cancel Migration"},
        {0, "Create a password to encrypt your clipboard history.", "Go Back"},
        {1, "Create a password to encrypt 1 clip.", "Cancel Migration"},
    };
    // Built directly on the model, without coordinator or window, and kept across the cases, so
    // the texts must follow each change of the total.
    MigrationPasswordPrompt shown(*model, {.appearance = appearance});
    model->setNeedsSetup(true);
    for (const Case& c : cases) {
        model->setMigrationTotal(c.total);
        EXPECT_EQ(shown.findChild<QLabel*>(QStringLiteral("MigrationPasswordSubtitle"))->text(),
                  QLatin1String(c.subtitle));
        EXPECT_EQ(shown.cancelButton()->text(), QLatin1String(c.cancel));
    }
    // Qt takes a single "&" in a button's text as a shortcut mark and shows "&&" as one "&". The
    // doubled form is folded back so the comparison is with what the user reads.
    EXPECT_EQ(QString(shown.createButton()->text()).replace(QStringLiteral("&&"), QStringLiteral("&")),
              QStringLiteral("Create & Encrypt"));
    model->setNeedsSetup(false);
}

TEST(MigrationProgressCardTest, PercentageLineAndFallbacks) {
    struct Case {
        double progress;
        qint64 total;
        const char* line;
    };
    // Percentages are cut off, not rounded: 0.4567 gives 45 and 0.999 gives 99, so 100% appears
    // only at the full 1.0. Without a total there is nothing to be a percentage of, and the line
    // is empty and hidden.
    const Case cases[] = {{0.4567, 4000, "45% of 4000 clips"},
                          {0.999, 4000, "99% of 4000 clips"},
                          {1.0, 4000, "100% of 4000 clips"},
                          {1.0, 1, "100% of 1 clip"},
                          {0.5, 0, ""}};
    for (const Case& c : cases) {
        MigrationProgressCard card({.progress = c.progress, .total = c.total}, {});
        EXPECT_EQ(card.percentageText(), QLatin1String(c.line));
        // The card is never shown here, so `isVisible` would be false for every label.
        // `isVisibleTo` asks whether the label would appear if the card did.
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("MigrationProgressPercentage"))->isVisibleTo(&card),
                  c.total > 0);
    }
    // With no inputs the title and detail fall back to general texts, and the log area is left out
    // since there are no lines.
    MigrationProgressCard empty({}, {});
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("MigrationProgressTitle"))->text(),
              QStringLiteral("Migrating..."));
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("MigrationProgressDetail"))->text(),
              QStringLiteral("Working..."));
    EXPECT_FALSE(empty.logArea()->isVisibleTo(&empty));
    // A title that looks like markup has to appear letter for letter. A label left to detect the
    // format itself could render it as bold, so the format is checked as well.
    MigrationProgressCard given({.title = QStringLiteral("<b>Moving</b>"), .detail = QStringLiteral("/tmp/a&b")}, {});
    EXPECT_EQ(given.findChild<QLabel*>(QStringLiteral("MigrationProgressTitle"))->text(),
              QStringLiteral("<b>Moving</b>"));
    EXPECT_EQ(given.findChild<QLabel*>(QStringLiteral("MigrationProgressTitle"))->textFormat(), Qt::PlainText);
}

TEST(MigrationProgressCardTest, TheButtonFollowsFinished) {
    int closed = 0;
    MigrationProgressCard card({}, [&] { ++closed; });
    EXPECT_EQ(card.closeButton()->text(), QStringLiteral("Migrating..."));
    EXPECT_FALSE(card.closeButton()->isEnabled());
    // Disabled, the button swallows the click, so the callback cannot run before the migration has
    // finished.
    card.closeButton()->click();
    EXPECT_EQ(closed, 0);
    card.setInputs({.finished = true});
    EXPECT_EQ(card.closeButton()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(card.closeButton()->isEnabled());
    card.closeButton()->click();
    EXPECT_EQ(closed, 1);
}

TEST(MigrationProgressCardTest, TheLogScrollsInItsAreaAndMakesRowsOnlyForNewLines) {
    MigrationProgressCard card({}, {});
    card.resize(372, 400);
    QStringList logs;
    for (int i = 0; i < 200; ++i) logs << QStringLiteral("line %1 with some words to wrap around the log area").arg(i);
    // Update 0 brings 1 line and update 199 the 200th; the remaining 800 updates carry the same
    // list and move only the progress.
    for (int update = 0; update < 1000; ++update) {
        // Lines arrive with the first updates, then only the bar moves.
        const QStringList shown = logs.mid(0, std::min<qsizetype>(logs.size(), update + 1));
        card.setInputs({.progress = update / 1000.0, .total = 4000, .logs = shown});
    }
    card.show();
    QCoreApplication::processEvents();
    // One row made for each line. Rebuilding on every update would give 1 + 2 + ... + 200 = 20100
    // rows in the first 200 updates and 200 more in each of the other 800.
    EXPECT_EQ(card.logRowsMade(), 200);
    // The card is 400 high and the log far longer, yet the area keeps its 120 and the rest is
    // reached by scrolling.
    EXPECT_EQ(card.logArea()->height(), 120);
    EXPECT_GT(card.logArea()->verticalScrollBar()->maximum(), 0);
    // It does not follow the new lines by itself.
    EXPECT_EQ(card.logArea()->verticalScrollBar()->value(), 0);

    // The model dropped its oldest line: the rows are made anew.
    QStringList dropped = logs.mid(1);
    // The list is again 200 lines long, so its length alone does not reveal the change; its first
    // line is now the old second one.
    dropped << QStringLiteral("line 200");
    card.setInputs({.total = 4000, .logs = dropped});
    // The 200 rows from before plus 200 made for the shifted list. The counter adds up rows ever
    // made, not rows present.
    EXPECT_EQ(card.logRowsMade(), 400);
    // Rows handed to `deleteLater` remain children of the column until this event is delivered,
    // and `findChildren` would count them along with the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QLabel*> rows = card.logArea()->widget()->findChildren<QLabel*>();
    ASSERT_EQ(rows.size(), 200);
    EXPECT_EQ(rows.first()->text(), QStringLiteral("\u2022 ") + logs.at(1));
    EXPECT_EQ(rows.last()->text(), QStringLiteral("\u2022 line 200"));
}

TEST(MigrationProgressCardTest, LinesAddedWhileShownKeepTheirWrappedHeight) {
    // Wrapped lines added to a shown log: rows the layout had not shown yet
    // counted for no height when the scroll area sized its column.
    MigrationProgressCard card({}, {});
    card.resize(320, 320);
    // Shown before any line is set, because the heights in question are those of rows added to a
    // visible log.
    card.show();
    const QString longLine = QStringLiteral("Imported 1800/4000 clips (the longest lines of the log wrap inside the "
                                            "area rather than running past its edge)");
    QStringList logs = {QStringLiteral("Prepared streamed export"), longLine};
    card.setInputs({.total = 4000, .logs = logs});
    QCoreApplication::processEvents();
    // Four more wrapping lines make 6 in all. The first two rows have been laid out by now, while
    // these are new to the layout.
    for (int i = 0; i < 4; ++i) logs << longLine;
    card.setInputs({.progress = 1, .total = 4000, .finished = true, .logs = logs});
    QCoreApplication::processEvents();

    QWidget* column = card.logArea()->widget();
    // `heightForWidth` is what the column needs once its lines wrap at the present width. A
    // smaller height would squeeze or cut off the rows.
    EXPECT_GE(column->height(), column->heightForWidth(column->width()));
    EXPECT_GT(card.logArea()->verticalScrollBar()->maximum(), 0);
    const QList<QLabel*> rows = column->findChildren<QLabel*>();
    ASSERT_EQ(rows.size(), logs.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_GE(rows[i]->height(), rows[i]->heightForWidth(rows[i]->width())) << i;
        if (i > 0) {
            // `bottom()` is the last pixel row inside the rectangle, so a row covering 0 to 19 has
            // bottom 19 and the next may start at 20. The check catches rows that overlap and
            // accepts rows that touch.
            EXPECT_GE(rows[i]->y(), rows[i - 1]->geometry().bottom()) << i;
        }
    }
}

class MigrationPromptLifecycle : public MigrationPromptTest {};

TEST_F(MigrationPromptLifecycle, OneWindowAtATimeAndANewOneAfterAWithdrawal) {
    makeSeededPlainModel(3);
    startSwitchToEncrypted();
    QWidget* first = coordinator->window();
    // Presenting again while the window is up must reuse it; a second window would offer two forms
    // for the same switch.
    coordinator->present(*model);
    coordinator->present(*model);
    EXPECT_EQ(coordinator->window(), first);
    EXPECT_EQ(migrationWindows().size(), 1);
    EXPECT_EQ(first->size(), QSize(420, 360));
    // Equal minimum and maximum sizes are what make the window fixed.
    EXPECT_EQ(first->minimumSize(), first->maximumSize());
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Set an Encryption Password"));

    // Typed so that the empty field after the second `present` means something: a withdrawn window
    // must not hand a half-typed password to the next one.
    prompt()->passwordField()->setText(QStringLiteral("typed"));
    coordinator->dismiss();
    EXPECT_FALSE(model->isPasswordPromptPresented());
    EXPECT_TRUE(migrationWindows().isEmpty());
    coordinator->present(*model);
    QWidget* second = coordinator->window();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(model->isPasswordPromptPresented());
    EXPECT_EQ(second->size(), QSize(420, 360));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The distance is the horizontal plus the vertical offset of the two centers. Up to 40 is
    // allowed, so the window need not sit on the exact middle of the screen.
    EXPECT_LE((second->frameGeometry().center() - available.center()).manhattanLength(), 40);
    EXPECT_TRUE(prompt()->passwordField()->text().isEmpty());
    EXPECT_EQ(migrationWindows().size(), 1);
}

TEST_F(MigrationPromptLifecycle, ALanguageChangeRetitlesAndRebuildsWithEmptyFields) {
    makeSeededPlainModel(3);
    startSwitchToEncrypted();
    // `QPointer` turns null when the object is deleted, which lets the test tell a destroyed
    // content from one that was merely replaced.
    QPointer<MigrationPasswordPrompt> old = prompt();
    old->passwordField()->setText(QStringLiteral("typed"));
    old->confirmField()->setText(QStringLiteral("typed"));
    // Triggered from inside the content: the old content finishes its signal first.
    QObject::connect(old->confirmField(), &QLineEdit::textEdited, model.get(),
                     [this] { model->setAppLanguage(AppLanguage::japanese); });
    // A real key press is needed, since `textEdited` is not emitted for `setText`. The language
    // thus changes while the old field is still inside its own signal.
    QTest::keyClick(old->confirmField(), Qt::Key_X);
    // The rebuild is waited for and not expected at once, because the old content may not be
    // deleted under the running signal.
    ASSERT_TRUE(pumpUntil([&] { return prompt() != old; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(coordinator->window()->windowTitle(), localized(QStringLiteral("Set an Encryption Password")));
    // Without this, a lookup that returned the English text unchanged would pass the comparison
    // above.
    EXPECT_NE(coordinator->window()->windowTitle(), QStringLiteral("Set an Encryption Password"));
    EXPECT_EQ(prompt()->findChild<QLabel*>(QStringLiteral("MigrationPasswordHeading"))->text(),
              localized(QStringLiteral("Set an Encryption Password")));
    EXPECT_TRUE(prompt()->passwordField()->text().isEmpty());
    EXPECT_TRUE(prompt()->confirmField()->text().isEmpty());
    // `localized` takes no model, so the language is shared beyond this one; other tests compare
    // against English texts.
    model->setAppLanguage(AppLanguage::english);
    QCoreApplication::processEvents();
}

// A plain history of 500 clips switched to encrypted through the window, then
// opened again by a new model with the password.
TEST_F(MigrationPromptTest, EndToEndSwitchOf500ClipsAndARestart) {
    makeSeededPlainModel(500);
    startSwitchToEncrypted();
    EXPECT_EQ(prompt()->face(), Face::form);
    // Types and clicks through the widgets' own event handling, where `submit` sets the texts
    // directly.
    QTest::keyClicks(prompt()->passwordField(), password);
    QTest::keyClicks(prompt()->confirmField(), password);
    QTest::mouseClick(prompt()->createButton(), Qt::LeftButton);
    settleMigration();
    ASSERT_FALSE(model->errorMessage()) << model->errorMessageText().toStdString();
    EXPECT_EQ(card()->percentageText(), QStringLiteral("100% of 500 clips"));
    ASSERT_TRUE(card()->closeButton()->isEnabled());
    QTest::mouseClick(card()->closeButton(), Qt::LeftButton);
    // Closing the finished card both hides the window and clears the model's migration state, as
    // the checks below spell out; nothing of this switch may show up in the next.
    EXPECT_FALSE(windowShown());
    EXPECT_FALSE(model->isMigrating());
    EXPECT_FALSE(model->migrationFinished());
    EXPECT_TRUE(model->migrationTitle().isEmpty());
    EXPECT_TRUE(model->migrationDetail().isEmpty());
    EXPECT_EQ(model->migrationTotal(), 0);
    EXPECT_TRUE(model->migrationLogs().isEmpty());
    EXPECT_FALSE(model->isPasswordPromptPresented());

    // Stands in for quitting the program. The model goes first, then its pool work is waited out.
    // The vault object belongs to the fixture and outlives the model, so it has to be locked by
    // hand or the new model would meet an open vault.
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    vault->lockVault();
    // Neither seeds clips nor sets a mode, unlike `makeSeededPlainModel`, so the encrypted mode
    // found next is the one the switch stored.
    makeModel(gatedOptions());
    EXPECT_EQ(model->securityMode(), SecurityMode::encrypted);
    EXPECT_FALSE(model->isUnlocked());
    EXPECT_FALSE(model->needsSetup());
    model->unlockWithPassword(password);
    ASSERT_TRUE(pumpUntil([&] { return model->isUnlocked(); })) << model->errorMessageText().toStdString();
    // The count is read through the reopened encrypted store, so all 500 clips were written to
    // disk and can be reached with the password alone.
    EXPECT_EQ(storedClips(), 500);
}

}  // namespace
