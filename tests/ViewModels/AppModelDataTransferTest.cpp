/*
 * Drives an AppModel through imports and exports of clipboard history and settings, and checks the
 * message shown as well as what is left in the store, the blob folder, the preferences and the
 * target file. The fixture opens a model in plain mode; its import and export helpers start a
 * request and then pump this thread's events until the in-progress flag drops. Work done on a
 * store directly from the test thread needs an AllowStoreCallOnThisThread guard alive around it.
 * Damaged input is made by editing the bytes of a good export, so that one rule at a time is
 * broken. Some tests skip the model's job and call the static streaming functions on stores of
 * their own, and one runs this same test program again as a child process in order to kill it in
 * the middle of an import.
 */
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/StorageState.h"

#include "Models/ClipboardStreamError.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "support/ExportFiles.h"
#include "support/ImageBytes.h"
#include "support/PumpEvents.h"
#include "support/SignalChild.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <random>

using namespace kavra;
using namespace kavra::test;

namespace {

// A file that can't be opened gives the same empty array as an empty file. Tests that depend on
// having read real bytes therefore assert that the result isn't empty first, as the settings and
// plaintext tests do.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a text-only clip with one event whose type is left at its default. Passing {} as the text
// still sets clip.text, to an empty string, which is why tests that turn the result into an image
// clip reset the text. Others take just the events from it.
MigratableClip textClip(const QString& text, const QString& eventId, qint64 time) {
    MigratableClip clip;
    clip.kind = ClipKind::textOnly;
    clip.text = text;
    MigratableEvent event;
    event.id = eventId;
    event.time = time;
    event.appBundle = QStringLiteral("org.example.editor");
    event.appName = QStringLiteral("Editor");
    clip.events = {event};
    return clip;
}

// Texts, event ids and times all differ within one call, so no clip counts as a repeat of another.
// For example 5 clips with prefix "clip" and base time 1000 run from "clip 0", id "clip-0", time
// 1000, to "clip 4", id "clip-4", time 1004.
QList<MigratableClip> textClips(int count, const QString& prefix, qint64 baseTime) {
    QList<MigratableClip> clips;
    for (int i = 0; i < count; ++i)
        clips.append(textClip(QStringLiteral("%1 %2").arg(prefix).arg(i), QStringLiteral("%1-%2").arg(prefix).arg(i),
                              baseTime + i));
    return clips;
}

// Every file under folder, with its bytes' size, sorted.
QStringList folderListing(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << it.filePath() + QStringLiteral(" ") + QString::number(it.fileInfo().size());
    }
    // The iterator promises no order, so two listings of an unchanged folder can be compared only
    // once they are sorted.
    entries.sort();
    return entries;
}

// Adds a sidebar manager and a scratch folder to the base fixture. The model is handed a raw
// pointer to the sidebar manager, so ownership stays here and tests can read the values an import
// has put into it.
class DataTransferTest : public AppModelTest {
protected:
    AppModelOptions transferOptions() {
        AppModelOptions given = options();
        given.sidebarManager = sidebar.get();
        return given;
    }

    AppModel& makeTransferModel() {
        // The mode has to be set before the model is built. The expectation below then shows that
        // in plain mode a store is open straight away, with no unlocking step.
        SecurityModeManager::set(SecurityMode::plain);
        AppModel& opened = makeModel(transferOptions());
        EXPECT_NE(opened.store(), nullptr);
        return opened;
    }

    // Runs store work on this thread, as the job would.
    template <typename F>
    auto onStore(F&& work) {
        // The guard lives until the work's result has been made, so the whole call is covered. The
        // result is returned by value, so it may outlast the guard. The model must have a store,
        // since the pointer is dereferenced unchecked.
        const AllowStoreCallOnThisThread allow;
        return work(*model->store());
    }

    // Lists events, not clips: a clip with a copy and a paste gives two entries. The id is part of
    // each entry, so a row that was deleted and stored again under a new id shows up as a change
    // even when its title is the same. The limit of 100000 is far above what these tests store.
    QStringList storedTexts() {
        return onStore([](ClipStoring& store) {
            QStringList texts;
            for (const ClipListItem& item :
                 store.fetchRecentEvents(100000, 0, ClipSortMode::lastActivity, ClipFilterMode::all))
                texts << item.displayTitle + QStringLiteral("#") + QString::number(item.id);
            return texts;
        });
    }

    QString blobsFolder() const { return QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName); }

    // Waits for the running transfer's outcome; the message.
    QString waitForTransfer() {
        // A refused request leaves the flag down, so the wait ends at once and the text returned
        // is the refusal. If the time runs out instead, the expectation below records a failure
        // and whatever text is there is still returned.
        pumpUntil([&] { return !model->isDataTransferInProgress(); }, 300000);
        EXPECT_FALSE(model->isDataTransferInProgress());
        return model->dataTransferMessageText();
    }

    // The default password is the one the sealed test files are made with. It is passed for plain
    // files too, where it does no harm: the plain file without a final line feed imports with it.
    QString importFile(const QString& path, const std::optional<QString>& password = QStringLiteral("correct horse")) {
        model->importClipboardHistory(path, password);
        return waitForTransfer();
    }

    QString exportFile(const QString& path, ClipboardExportMode mode,
                       const std::optional<QString>& password = QStringLiteral("correct horse")) {
        model->exportClipboardHistory(path, mode, password);
        return waitForTransfer();
    }

    std::unique_ptr<SidebarManager> sidebar = std::make_unique<SidebarManager>();
    TempDir files;
};

}  // namespace

// --- Refusals and outcome texts ---

TEST_F(DataTransferTest, RefusalsNeverStartATransfer) {
    AppModel& model = makeTransferModel();
    const QString target = files.filePath(QStringLiteral("out.kavra"));
    // One row per blocked state: arrange brings the model into it, request makes the call that
    // must be turned down. A null message means that the text from before has to stay as it was.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> request;
        const char* message;  // none: silent
    };
    const auto exportPlain = [&] { model.exportClipboardHistory(target, ClipboardExportMode::plain, std::nullopt); };
    // Returns the request as a closure. The password is a parameter that is gone once this call
    // returns, so the inner lambda has to hold its own copy.
    const auto exportSealed = [&](std::optional<QString> password) {
        return [&model, target, password] {
            model.exportClipboardHistory(target, ClipboardExportMode::encrypted, password);
        };
    };
    const auto importAny = [&] { model.importClipboardHistory(target, std::nullopt); };
    // Puts the three flags back so that no row inherits the state of the one before. It doesn't
    // restore the store.
    const auto reset = [&] {
        model.setDataTransferInProgress(false);
        model.setMigrating(false);
        model.setUnlocked(true);
    };
    // A second owner keeps the store alive when the last row sets the model's store to null, and
    // lets the test put it back afterwards.
    std::shared_ptr<ClipStoring> keptStore = model.store();
    // The row without a store has to stay last: reset doesn't bring the store back, so rows placed
    // after it would be refused for the wrong reason.
    const Case cases[] = {
        {"running export", [&] { model.setDataTransferInProgress(true); }, exportPlain, nullptr},
        {"running import", [&] { model.setDataTransferInProgress(true); }, importAny, nullptr},
        {"running settings", [&] { model.setDataTransferInProgress(true); }, [&] { model.importAppSettings(target); },
         nullptr},
        {"migrating export", [&] { model.setMigrating(true); }, exportPlain, "Finish migration before exporting."},
        {"migrating import", [&] { model.setMigrating(true); }, importAny, "Finish migration before importing."},
        {"migrating settings", [&] { model.setMigrating(true); }, [&] { model.exportAppSettings(target); },
         "Finish migration before exporting."},
        {"locked export", [&] { model.setUnlocked(false); }, exportPlain, "Unlock the vault before exporting."},
        {"locked import", [&] { model.setUnlocked(false); }, importAny, "Unlock the vault before importing."},
        {"blank password", [] {}, exportSealed(QStringLiteral(" \n\t ")),
         "Password is required for encrypted export/import."},
        {"no password", [] {}, exportSealed(std::nullopt), "Password is required for encrypted export/import."},
        {"no store", [&] { model.setStore(nullptr); }, exportPlain, "Clipboard store unavailable."},
    };
    for (const Case& c : cases) {
        reset();
        // Marker values that no transfer writes, so that any overwriting by the request can be
        // seen.
        model.setDataTransferMessage(QStringLiteral("before"));
        model.setDataTransferTitle(QStringLiteral("Earlier"));
        c.arrange();
        // Read after arrange: in the "running" rows the flag is already up, and the refused
        // request must leave it up.
        const bool wasRunning = model.isDataTransferInProgress();
        int starts = 0;
        // Connected after arrange, so the flag raised there isn't counted. Counting changes also
        // catches a transfer that starts and ends within the request, which a look at the flag
        // afterwards would miss.
        const auto connection =
            QObject::connect(&model.storageState(), &StorageState::isDataTransferInProgressChanged, [&] {
                if (model.isDataTransferInProgress()) ++starts;
            });
        c.request();
        // The lambda refers to starts, which ends with this pass of the loop, so the connection
        // must be gone before the next row changes the flag.
        QObject::disconnect(connection);
        EXPECT_EQ(starts, 0) << c.name;
        // A refusal may replace the message but not the title, which belongs to the last transfer
        // that really started.
        EXPECT_EQ(model.dataTransferTitle(), "Earlier") << c.name;
        if (c.message) {
            EXPECT_EQ(model.dataTransferMessageText(), QString::fromUtf8(c.message)) << c.name;
            EXPECT_TRUE(model.dataTransferMessageIsError()) << c.name;
            EXPECT_FALSE(model.isDataTransferInProgress()) << c.name;
        } else {
            EXPECT_EQ(model.dataTransferMessageText(), "before") << c.name;
            EXPECT_EQ(model.isDataTransferInProgress(), wasRunning) << c.name;
        }
    }
    reset();
    model.setStore(keptStore);
    // Several rows ask for an export to this path, so a file here would mean that one of them got
    // as far as writing.
    EXPECT_FALSE(QFileInfo::exists(target));
}

// Even with nothing imported, both lists search again: a clip written behind
// their backs since their last search shows up in each.
TEST_F(DataTransferTest, ImportOfAnEmptyExportSucceedsAndSearchesBothLists) {
    AppModel& model = makeTransferModel();
    ResultsController* lists[] = {&model.mainResults(), &model.sidebarResults()};
    for (ResultsController* list : lists) {
        // The search has to finish with no results first. Otherwise a late result of this first
        // search could be taken for the new search after the import.
        list->performSearch(QStringLiteral("behind"));
        ASSERT_TRUE(pumpUntil([&] { return list->searchState() == SearchLoadState::complete; }));
        ASSERT_TRUE(list->results().isEmpty());
    }
    // Goes straight to the store and past the model. The text contains the word searched for, so
    // it turns up as soon as a list asks the store again.
    onStore([](ClipStoring& store) {
        return store.recordCopy(RecordCopyRequest{.text = QStringLiteral("written behind the lists"), .createdAt = 5});
    });
    const QString path = files.filePath(QStringLiteral("empty.kavra"));
    // With no clips the file is just a header line and a trailer line, which is still a complete
    // export.
    ASSERT_TRUE(writeFile(path, exportFileBytes({})));
    EXPECT_EQ(importFile(path, std::nullopt), "Imported 0 clips. Skipped 0 already existing.");
    EXPECT_FALSE(model.dataTransferMessageIsError());
    EXPECT_EQ(model.dataTransferTitle(), "Importing History");
    EXPECT_EQ(model.dataTransferDetail(), "Imported 0 clips. Skipped 0 already existing.");
    // The progress ends at full even though there were no clips to count towards it.
    EXPECT_EQ(model.dataTransferProgress(), 1.0);
    for (ResultsController* list : lists) {
        // The new search finishes some time after the import's message is set, so its result has
        // to be waited for.
        EXPECT_TRUE(pumpUntil([&] { return list->results().size() == 1; }))
            << (list == lists[0] ? "main" : "sidebar") << " list shows " << list->results().size();
        EXPECT_EQ(list->searchQuery(), "behind");
    }
}

// Each list holds a typed search that matched nothing before the import: only
// a new search of that query shows the imported clips.
TEST_F(DataTransferTest, ImportSearchesBothListsAgain) {
    AppModel& model = makeTransferModel();
    const QString path = files.filePath(QStringLiteral("found.kavra"));
    // The texts "imported 0" to "imported 2" all match the query that both lists hold, so each
    // must go from no results to three.
    ASSERT_TRUE(writeFile(path, exportFileBytes(textClips(3, QStringLiteral("imported"), 1000))));
    ResultsController* lists[] = {&model.mainResults(), &model.sidebarResults()};
    for (ResultsController* list : lists) {
        list->performSearch(QStringLiteral("imported"));
        ASSERT_TRUE(pumpUntil([&] { return list->searchState() == SearchLoadState::complete; }));
        ASSERT_TRUE(list->results().isEmpty());
    }
    EXPECT_EQ(importFile(path, std::nullopt), "Imported 3 clips. Skipped 0 already existing.");
    for (ResultsController* list : lists) {
        EXPECT_TRUE(pumpUntil([&] { return list->results().size() == 3; }))
            << (list == lists[0] ? "main" : "sidebar") << " list shows " << list->results().size();
        EXPECT_EQ(list->searchQuery(), "imported");
    }
}

// Imports one sealed file twice. The first run stores five clips; the second recognises all five,
// reports them as skipped and adds no rows, so repeating an import is harmless.
TEST_F(DataTransferTest, ImportCountsImportedThenSkippedClips) {
    makeTransferModel();
    const QString path = files.filePath(QStringLiteral("clips.kavra"));
    ExportFileSpec sealed;
    sealed.mode = ClipboardExportMode::encrypted;
    ASSERT_TRUE(writeFile(path, exportFileBytes(textClips(5, QStringLiteral("clip"), 1000), sealed)));
    // The password is used trimmed, as the export trims it.
    EXPECT_EQ(importFile(path, QStringLiteral("  correct horse\n")), "Imported 5 clips. Skipped 0 already existing.");
    EXPECT_EQ(storedTexts().size(), 5);
    EXPECT_EQ(importFile(path), "Imported 0 clips. Skipped 5 already existing.");
    EXPECT_EQ(storedTexts().size(), 5);
}

// Without ids, events have to be recognised by their other values. Each clip holds a copy and a
// paste, so three clips give six rows, and the second import must leave exactly those rows with
// the same ids.
TEST_F(DataTransferTest, APlainFileWhoseEventsHaveNoIdsImportsItsEventsOnce) {
    makeTransferModel();
    QList<MigratableClip> clips = textClips(3, QStringLiteral("anonymous"), 1000);
    for (MigratableClip& clip : clips) {
        // The id is cleared before the event is copied, so the paste has none either. The first
        // clip then has a copy at 1000 and a paste at 1500, the second one at 1001 and 1501.
        clip.events[0].id.reset();
        MigratableEvent paste = clip.events[0];
        paste.type = ClipEventType::paste;
        paste.time += 500;
        clip.events.append(paste);
    }
    const QString path = files.filePath(QStringLiteral("anonymous.kavra"));
    ASSERT_TRUE(writeFile(path, exportFileBytes(clips)));
    EXPECT_EQ(importFile(path, std::nullopt), "Imported 3 clips. Skipped 0 already existing.");
    const QStringList stored = storedTexts();
    EXPECT_EQ(stored.size(), 6);
    EXPECT_EQ(importFile(path, std::nullopt), "Imported 0 clips. Skipped 3 already existing.");
    EXPECT_EQ(storedTexts(), stored);
}

// Has no expectations after the file is written: it passes when nothing crashes or hangs.
TEST_F(DataTransferTest, ModelDestroyedDuringAJobEndsQuietly) {
    makeTransferModel();
    const QString path = files.filePath(QStringLiteral("many.kavra"));
    ASSERT_TRUE(writeFile(path, exportFileBytes(textClips(300, QStringLiteral("x"), 1))));
    model->importClipboardHistory(path, std::nullopt);
    // Destroys the model right after the request, while the job may still be waiting or running.
    // The pool is then drained, and the events are processed last so that anything the job posted
    // to this thread is delivered after the model is gone.
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// --- Hostile history files ---

namespace {

// Splitting at line feeds leaves an empty last piece when the file ends with one: "a\nb\n" gives
// "a", "b" and "". Dropping it makes the last entry the trailer, so the tests can address lines by
// number.
QList<QByteArray> splitLines(const QByteArray& file) {
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Undoes splitLines, including the line feed after the last line.
QByteArray joinLines(const QList<QByteArray>& lines) { return lines.join('\n') + '\n'; }

// Expects the pattern to be there: if the export format changed, a replacement without a match
// would pass an undamaged file off as a damaged one. Where the pattern occurs several times, all
// of them are replaced.
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    EXPECT_TRUE(bytes.contains(from)) << from.toStdString();
    return bytes.replace(from, to);
}

}  // namespace

// Fills a store, then imports one damaged file after another. Each must end with its error message
// and leave rows, blob files and preferences exactly as they were.
TEST_F(DataTransferTest, HostileFilesChangeNothing) {
    AppModel& model = makeTransferModel();
    onStore([](ClipStoring& store) {
        QList<MigratableClip> clips = textClips(99, QStringLiteral("kept"), 5000);
        // An image is among the kept clips so that the blob folder has files to compare; the check
        // below that the listing isn't empty relies on it. Its event is taken from a throwaway
        // text clip.
        MigratableClip image;
        image.kind = ClipKind::imageOnly;
        image.imageData = solidPng(Qt::red);
        image.events = {textClip({}, QStringLiteral("kept-image"), 9000).events};
        clips.append(image);
        store.importBatch(clips, 1);
    });
    const QStringList before = storedTexts();
    ASSERT_EQ(before.size(), 100);
    const QStringList blobsBefore = folderListing(blobsFolder());
    ASSERT_FALSE(blobsBefore.isEmpty());
    const QByteArray preferencesBefore = readAll(UserDefaults::standard().filePath());

    // Three texts and one picture, four clips in all, are written both plain and sealed. The cases
    // below are edits of these two files.
    QList<MigratableClip> incoming = textClips(3, QStringLiteral("new"), 7000);
    MigratableClip picture;
    picture.kind = ClipKind::imageOnly;
    picture.imageData = solidPng(Qt::blue);
    incoming.append(picture);
    ExportFileSpec sealedSpec;
    sealedSpec.mode = ClipboardExportMode::encrypted;
    const QByteArray plain = exportFileBytes(incoming);
    const QByteArray sealed = exportFileBytes(incoming, sealedSpec);
    const QList<QByteArray> plainLines = splitLines(plain);
    const QList<QByteArray> sealedLines = splitLines(sealed);
    // Header, four clips and trailer make six lines: 0 is the header, 1 to 4 are clips with
    // indexes 0 to 3, and 5 is the trailer. The edits below depend on these positions.
    ASSERT_EQ(sealedLines.size(), 6);

    const QString authentication =
        QStringLiteral("Import failed: The sealed data failed authentication: wrong key or damaged data.");
    const QString malformed = QStringLiteral("Import failed: Export file is malformed.");
    const QString truncated = QStringLiteral("Import failed: Export file is truncated (missing trailer).");
    QByteArray flipped = sealed;
    {
        // The searched text is 11 characters long, so 20 further on is the tenth character of the
        // first payload. Changing it to A, or to B if it was A, keeps the payload valid Base64.
        // The file therefore fails when it is decrypted and not when it is decoded.
        const qsizetype at = flipped.indexOf("\"payload\":\"") + 20;
        flipped[at] = flipped[at] == 'A' ? 'B' : 'A';
    }
    // Clip lines now come with index 1 before index 0. The order is checked from the index in the
    // line, so this is malformed.
    QList<QByteArray> swapped = sealedLines;
    swapped.swapItemsAt(1, 2);
    // Gives the swapped lines the indexes their places call for, so the order check passes. Each
    // box was sealed with its own index as associated data, though: the box of clip 1 now claims
    // index 0 and fails authentication.
    QList<QByteArray> renumbered = swapped;
    renumbered[1].replace("\"index\":1", "\"index\":0");
    renumbered[2].replace("\"index\":0", "\"index\":1");
    // Puts index 0 a second time where index 1 is due.
    QList<QByteArray> duplicated = sealedLines;
    duplicated.insert(2, sealedLines[1]);
    // 2,000,000 iterations are still accepted, so this file gets as far as deriving a key. The key
    // differs from the one made with 100000, so authentication fails. The row with 2,000,001 is
    // refused as invalid metadata, which pins the limit from both sides.
    QByteArray heavyFile = exportFileBytes(incoming, sealedSpec);
    heavyFile.replace("\"iterations\":100000", "\"iterations\":2000000");
    QByteArray sealedPlaintextDuplicate;
    {
        // A sealed clip whose plaintext names "kind" twice, sealed properly.
        const SecureBytes key =
            ClipboardStreamCrypto::deriveKey(SecureBytes::fromByteArray("correct horse"), "0123456789abcdef", 100000);
        // Sealed with the associated data for index 0, which is the line it goes into. Decryption
        // then succeeds and the refusal comes from reading the JSON inside.
        const QByteArray box = Crypto::sealAesGcmWithNonce(key, testNonce(0), R"({"kind":0,"kind":1,"text":"x"})",
                                                           ClipboardStreamCrypto::clipAssociatedData(0));
        QList<QByteArray> lines = splitLines(exportFileBytes(textClips(1, QStringLiteral("d"), 1), sealedSpec));
        // Replaces the single clip line and keeps header and trailer, so the count of one still
        // holds.
        lines[1] = ClipboardStreamClipRecord::encrypted(0, box).toJson();
        sealedPlaintextDuplicate = joinLines(lines);
    }

    // A row that leaves out the password uses the right one; {} in its place means none. With
    // prefixOnly the text after the prefix is left open, but there must be some.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
        std::optional<QString> password = QStringLiteral("correct horse");
        bool prefixOnly = false;
    };
    const QByteArray header = plainLines[0] + '\n';
    // Rows that cut the file do it in different places. "Cut mid-line" takes the last ten bytes
    // off the first clip line, and "cut after a clip line" keeps the header and two clips. The
    // short salt loses a whole group of four characters, so it is still valid Base64 but holds
    // fewer bytes. The missing encryption block is cut from its key up to the next key, which
    // leaves a readable header. The row with a NUL gives its length explicitly, because a plain
    // literal would end at that byte.
    const std::vector<Case> cases = {
        {"empty", "", QStringLiteral("Import failed: Export file is missing header.")},
        {"blank lines only", " \n\t\r\n\n", QStringLiteral("Import failed: Export file is missing header.")},
        {"header only", header, truncated},
        {"cut mid-line",
         plain.left(plain.indexOf('\n', header.size()) - 10),
         QStringLiteral("Import failed: "),
         {},
         true},
        {"cut after a clip line", joinLines(plainLines.mid(0, 3)), truncated},
        {"flipped payload byte", flipped, authentication},
        {"changed salt", replaced(sealed, "MDEyMzQ1Njc4OWFiY2RlZg==", "MDEyMzQ1Njc4OWFiY2RlZw=="), authentication},
        {"changed iterations", replaced(sealed, "\"iterations\":100000", "\"iterations\":100001"), authentication},
        {"two lines swapped", joinLines(swapped), malformed},
        {"indexes renumbered", joinLines(renumbered), authentication},
        {"duplicated clip line", joinLines(duplicated), malformed},
        {"encrypted file said plain", replaced(sealed, "\"mode\":\"encrypted\"", "\"mode\":\"plain\""), malformed},
        {"wrong password", sealed, authentication, QStringLiteral("correct horse battery")},
        {"empty password", sealed, QStringLiteral("Import failed: Password is required for encrypted export/import."),
         QStringLiteral("  ")},
        {"no password", sealed, QStringLiteral("Import failed: Password is required for encrypted export/import."),
         std::nullopt},
        {"2,000,000 iterations", heavyFile, authentication},
        {"2,000,001 iterations", replaced(sealed, "\"iterations\":100000", "\"iterations\":2000001"),
         QStringLiteral("Import failed: Encrypted export metadata is invalid.")},
        {"short salt", replaced(sealed, "MDEyMzQ1Njc4OWFiY2RlZg==", "MDEyMzQ1Njc4OWFiY2Rl"),
         QStringLiteral("Import failed: Encrypted export metadata is invalid.")},
        {"no encryption block",
         joinLines({replaced(sealedLines[0],
                             sealedLines[0].mid(
                                 sealedLines[0].indexOf("\"encryption\""),
                                 sealedLines[0].indexOf("\"exportedAt\"") - sealedLines[0].indexOf("\"encryption\"")),
                             ""),
                    sealedLines[5]}),
         QStringLiteral("Import failed: Encrypted export is missing encryption metadata.")},
        {"payload not Base64", replaced(sealed, "\"payload\":\"", "\"payload\":\"*"),
         QStringLiteral("Import failed: Encrypted export payload is invalid.")},
        {"version 1", replaced(plain, "\"version\":3", "\"version\":1"),
         QStringLiteral("Import failed: Unsupported export version 1.")},
        {"version 4", replaced(plain, "\"version\":3", "\"version\":4"),
         QStringLiteral("Import failed: Unsupported export version 4.")},
        {"wrong magic", replaced(plain, "kavra.clipboard.stream", "kavra.clipboard.strean"),
         QStringLiteral("Import failed: Unsupported export format.")},
        {"clip line first", joinLines(plainLines.mid(1)), QStringLiteral("Import failed: "), {}, true},
        {"second header", joinLines({plainLines[0], plainLines[1], plainLines[0], plainLines[5]}), malformed},
        {"line after the trailer", plain + plainLines[1] + '\n', malformed},
        {"count mismatch", replaced(plain, "\"count\":4", "\"count\":5"),
         QStringLiteral("Import failed: Export item count mismatch (expected 5, got 4).")},
        {"duplicate key in header", replaced(plain, "\"version\":3}", "\"version\":3,\"version\":3}"), malformed},
        {"duplicate key in a clip", replaced(plain, "\"index\":0,", "\"index\":0,\"index\":0,"), malformed},
        {"duplicate key in a clip object", replaced(plain, "\"isFile\":false,", "\"isFile\":false,\"isFile\":false,"),
         malformed},
        {"duplicate key in sealed plaintext", sealedPlaintextDuplicate, malformed},
        {"duplicate key in the trailer", replaced(plain, "\"count\":4,", "\"count\":4,\"count\":4,"), malformed},
        {"invalid UTF-8", replaced(plain, "new 1", "new \xff\xfe"), QStringLiteral("Import failed: "), {}, true},
        {"NUL byte", replaced(plain, "new 1", QByteArray("new \0", 5)), QStringLiteral("Import failed: "), {}, true},
        {"array line", header + "[1,2]\n", QStringLiteral("Import failed: "), {}, true},
        {"nested brackets", header + "{\"a\":" + QByteArray(100000, '[') + "\n", malformed},
    };
    for (const Case& c : cases) {
        const QString path = files.filePath(QStringLiteral("hostile.kavra"));
        ASSERT_TRUE(writeFile(path, c.bytes)) << c.name;
        const QString message = importFile(path, c.password);
        if (c.prefixOnly) {
            // Asks for more than the bare prefix, so an error without a reason fails the test.
            EXPECT_TRUE(message.startsWith(c.message) && message.size() > c.message.size())
                << c.name << ": " << message.toStdString();
        } else {
            EXPECT_EQ(message, c.message) << c.name;
        }
        EXPECT_TRUE(model.dataTransferMessageIsError()) << c.name;
        // Some files turn bad late: with the wrong count, four good clips have been read before
        // the trailer shows the mismatch. Nothing from them may remain, so an import has to take
        // effect as a whole or not at all.
        EXPECT_EQ(storedTexts(), before) << c.name;
        EXPECT_EQ(folderListing(blobsFolder()), blobsBefore) << c.name;
        EXPECT_EQ(readAll(UserDefaults::standard().filePath()), preferencesBefore) << c.name;
    }

    // Not regular files: refused at once, even a FIFO with no writer.
    const QString fifo = files.filePath(QStringLiteral("pipe.kavra"));
    // A plain open of a FIFO for reading waits for a writer, and reading /dev/zero has no end, so
    // the kind of file has to be checked before any content is read. A directory is refused with
    // the same words.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, files.path(), QStringLiteral("/dev/zero")}) {
        EXPECT_EQ(importFile(path), "Import failed: The file could not be read: it is not a regular file.")
            << path.toStdString();
        // Reading just the header keeps the same rule as the full import, but reports it by an
        // exception in place of a message.
        EXPECT_THROW(AppModel::readStreamHeader(path), FileTransferError);
    }
    EXPECT_EQ(storedTexts(), before);

    // A trailer without its LF is a complete file.
    const QString lastLine = files.filePath(QStringLiteral("no-final-lf.kavra"));
    // This is also the counter-check for the cases above: the plain file they were cut from
    // imports all four clips when its content is whole.
    ASSERT_TRUE(writeFile(lastLine, plain.chopped(1)));
    EXPECT_EQ(importFile(lastLine), "Imported 4 clips. Skipped 0 already existing.");
}

// After a valid header comes one line with no end: 26 bytes of opening, 64 blocks of 1 MiB and one
// more byte, which is 27 bytes past the limit. It is written block by block, so the test itself
// doesn't hold the whole line in memory.
TEST_F(DataTransferTest, ALineBeyondSixtyFourMebibytesIsRefused) {
    makeTransferModel();
    const QString path = files.filePath(QStringLiteral("long.kavra"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(splitLines(exportFileBytes({}))[0] + '\n');
    file.write("{\"recordType\":\"clip\",\"x\":\"");
    const QByteArray block(1024 * 1024, 'a');
    for (int i = 0; i < 64; ++i) file.write(block);
    file.write("a");
    file.close();
    EXPECT_EQ(importFile(path), "Import failed: Export file is malformed.");
    EXPECT_TRUE(storedTexts().isEmpty());
}

// Needs no model, as the header read is a static function that takes just a path.
TEST_F(DataTransferTest, HeaderReadStopsAfterOneMebibyte) {
    const QString path = files.filePath(QStringLiteral("blank.kavra"));
    // A valid header follows a line of 2 MiB of spaces. A reader without a limit would skip the
    // blank line and return that header, which is the case the ADD_FAILURE below catches.
    ASSERT_TRUE(writeFile(path, QByteArray(2 * 1024 * 1024, ' ') + "\n" + splitLines(exportFileBytes({}))[0] + "\n"));
    try {
        AppModel::readStreamHeader(path);
        ADD_FAILURE() << "read";
    } catch (const ClipboardStreamError& error) {
        EXPECT_EQ(error.code(), ClipboardStreamError::Code::malformedRecord);
    }
    ExportFileSpec sealed;
    sealed.mode = ClipboardExportMode::encrypted;
    ASSERT_TRUE(writeFile(path, exportFileBytes(textClips(2, QStringLiteral("h"), 1), sealed)));
    // The mode can be read without a password, since the header of a sealed file is not itself
    // sealed.
    EXPECT_EQ(AppModel::readStreamHeader(path).mode, ClipboardExportMode::encrypted);
}

// --- Settings file ---

namespace {

// The fragment goes in as it is, with no check or escaping, so callers can pass broken or repeated
// keys. Tests change the version by replacing "version":1, which leaves "appVersion":"1" alone
// because of its capital V and quoted number.
QByteArray settingsFile(const QByteArray& settings) {
    return R"({"appVersion":"1","exportedAt":1,"magic":"kavra.settings.export","settings":)" + settings +
           R"(,"version":1})";
}

}  // namespace

TEST_F(DataTransferTest, SettingsImportAppliesDefaultsClampsAndRules) {
    AppModel& model = makeTransferModel();
    const QString path = files.filePath(QStringLiteral("in.kavrasettings"));
    // Moves the settings off their defaults first, so that the import of an empty settings object
    // has something to reset.
    model.setThemeMode(ThemeMode::dark);
    model.setIdleTimeoutMinutes(30);
    model.setCopySoundName(QStringLiteral("Glass"));
    model.upsertAppCapturePolicy(QStringLiteral("old.app"), std::nullopt, AppCapturePolicyAction::ignore);
    sidebar->setPreferredLayout(700, SidebarPlacementEdge::left, 12);
    const SidebarShortcut shortcut = hotkeys->currentShortcut();

    // An empty object isn't "change nothing": settings that are missing go back to their defaults.
    // Here the idle timeout goes from 30 to 5, the width from 700 to 520, and the capture rule is
    // dropped. The shortcut is still the one read before the import.
    ASSERT_TRUE(writeFile(path, settingsFile("{}")));
    model.importAppSettings(path);
    EXPECT_EQ(model.dataTransferMessageText(), "Imported settings from in.kavrasettings.");
    EXPECT_FALSE(model.dataTransferMessageIsError());
    EXPECT_EQ(model.dataTransferDetail(), "Import complete.");
    EXPECT_EQ(model.themeMode(), ThemeMode::system);
    EXPECT_EQ(model.idleTimeoutMinutes(), 5);
    EXPECT_EQ(model.copySoundName(), "Pop");
    EXPECT_TRUE(model.appCapturePolicies().isEmpty());
    EXPECT_EQ(sidebar->preferredWidthValue(), 520);
    EXPECT_EQ(sidebar->preferredEdgeValue(), SidebarPlacementEdge::right);
    EXPECT_EQ(sidebar->preferredEdgePaddingValue(), 0);
    EXPECT_EQ(UserDefaults::standard().boolValue(AppModel::onboardingCompletedKey), false);
    EXPECT_EQ(hotkeys->currentShortcut(), shortcut);

    struct Case {
        QByteArray settings;
        std::function<void()> check;
    };
    // Each file stands for a whole set of settings, so a row doesn't build on the one before it:
    // what it leaves out returns to the default.
    const Case cases[] = {
        {R"({"idleTimeoutMinutes":0,"sidebarPreferredWidth":100,"sidebarEdgePadding":-4})",
         [&] {
             // Numbers below the range are raised to its lower end: 0 minutes becomes 1, a width
             // of 100 becomes 360 and a padding of -4 becomes 0.
             EXPECT_EQ(model.idleTimeoutMinutes(), 1);
             EXPECT_EQ(sidebar->preferredWidthValue(), 360);
             EXPECT_EQ(sidebar->preferredEdgePaddingValue(), 0);
         }},
        {R"({"idleTimeoutMinutes":1000,"sidebarPreferredWidth":5000,"sidebarEdge":"LEFT","themeMode":"Dark"})",
         [&] {
             // The upper ends are 240 minutes and a width of 1024. Enum names must match in case
             // as well: "LEFT" and "Dark" count as unknown and give the defaults, without failing
             // the import.
             EXPECT_EQ(model.idleTimeoutMinutes(), 240);
             EXPECT_EQ(sidebar->preferredWidthValue(), 1024);
             EXPECT_EQ(sidebar->preferredEdgeValue(), SidebarPlacementEdge::right);
             EXPECT_EQ(model.themeMode(), ThemeMode::system);
         }},
        {R"({"hideDockIcon":true,"showMenuBarIcon":false})", [&] { EXPECT_FALSE(model.hideDockIcon()); }},
        {R"({"hideDockIcon":true,"showMenuBarIcon":true,"copySoundName":"Nope"})",
         [&] {
             // Hiding the Dock icon is accepted here because the menu bar icon is shown; in the
             // row before, with both hidden, it is turned down. A sound name that isn't known
             // falls back to the default.
             EXPECT_TRUE(model.hideDockIcon());
             EXPECT_EQ(model.copySoundName(), "Pop");
         }},
        {R"({"appCapturePolicies":[{"bundleId":" B.App ","action":"ignore"},{"bundleId":"   ","action":"ignore"},)"
         R"({"bundleId":"a.app10","action":"sensitive"},{"bundleId":"b.app","appName":"Later","action":"sensitive"},)"
         R"({"bundleId":"a.app9","action":"ignore"}]})",
         [&] {
             // Bundle ids are trimmed and lowercased and blank ones are dropped, so " B.App " and
             // "b.app" are one rule, for which the later action wins. The order takes digits as
             // numbers: a.app9 comes before a.app10, where plain text order would put it after.
             QStringList ids;
             for (const AppCapturePolicyRule& rule : model.appCapturePolicies()) ids << rule.bundleId;
             EXPECT_EQ(ids, (QStringList{"a.app9", "a.app10", "b.app"}));
             EXPECT_EQ(model.appCapturePolicyAction(QStringLiteral("b.app")), AppCapturePolicyAction::sensitive);
         }},
        {R"({"sidebarShortcut":{"keyCode":7,"modifiersRawValue":0},"launchAtLoginEnabled":true,"sidebarEdge":"left"})",
         [&] {
             // Refused shortcut and a failed login item: the rest still applies.
             EXPECT_EQ(hotkeys->currentShortcut(), shortcut);
             EXPECT_EQ(sidebar->preferredEdgeValue(), SidebarPlacementEdge::left);
             // The failure is reported through errorMessage, while the transfer's own message
             // stays a success, as the loop below checks for this row too.
             EXPECT_TRUE(model.errorMessage().has_value());
         }},
    };
    // Makes registering the login item fail. It is set for the whole loop, but just the last row
    // asks for launch at login.
    loginItems->failure = "no autostart folder";
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path, settingsFile(c.settings)));
        model.importAppSettings(path);
        EXPECT_FALSE(model.dataTransferMessageIsError()) << c.settings.toStdString();
        c.check();
    }
}

TEST_F(DataTransferTest, HostileSettingsFilesLeaveThePreferencesAlone) {
    AppModel& model = makeTransferModel();
    // Writes a value that isn't the default, so the preferences file exists with content and a
    // reset by a failed import would show.
    model.setThemeMode(ThemeMode::dark);
    const QString preferences = UserDefaults::standard().filePath();
    const QByteArray before = readAll(preferences);
    ASSERT_FALSE(before.isEmpty());
    const QString malformed = QStringLiteral("Import failed: Settings export file is malformed.");
    // Wrong types, unknown actions and repeated keys refuse the whole file, unlike numbers out of
    // range and unknown theme names, which the test above shows being corrected. The key code
    // 4294967296 is one more than 32 bits can hold. The padded file carries 1 MiB in one string,
    // so with the text around it the file is larger than that. The first row loses its last three
    // characters and ends in the middle of an object.
    const std::pair<QByteArray, QString> cases[] = {
        {settingsFile("{}").chopped(3), malformed},
        {R"({"appVersion":"1","exportedAt":1,"magic":"other","settings":{},"version":1})",
         QStringLiteral("Import failed: Unsupported settings export format.")},
        {settingsFile("{}").replace("\"version\":1", "\"version\":0"),
         QStringLiteral("Import failed: Unsupported settings export version 0.")},
        {settingsFile("{}").replace("\"version\":1", "\"version\":2"),
         QStringLiteral("Import failed: Unsupported settings export version 2.")},
        {settingsFile("null"), malformed},
        {R"({"appVersion":"1","exportedAt":1,"magic":"kavra.settings.export","version":1})", malformed},
        {settingsFile(R"({"idleTimeoutMinutes":"5"})"), malformed},
        {settingsFile(R"({"appCapturePolicies":[{"bundleId":"a","action":"allow"}]})"), malformed},
        {settingsFile(R"({"themeMode":"light","themeMode":"dark"})"), malformed},
        {settingsFile(R"({"sidebarShortcut":{"keyCode":-1,"modifiersRawValue":1}})"), malformed},
        {settingsFile(R"({"sidebarShortcut":{"keyCode":4294967296,"modifiersRawValue":1}})"), malformed},
        {settingsFile("{\"x\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"), malformed},
        {settingsFile("{\"pad\":\"" + QByteArray(1024 * 1024, 'p') + "\"}"), malformed},
    };
    const QString path = files.filePath(QStringLiteral("hostile.kavrasettings"));
    for (const auto& [bytes, message] : cases) {
        ASSERT_TRUE(writeFile(path, bytes));
        model.importAppSettings(path);
        EXPECT_EQ(model.dataTransferMessageText(), message) << bytes.left(120).toStdString();
        EXPECT_TRUE(model.dataTransferMessageIsError());
        // Compares the bytes of the file, so even rewriting a single preference before the error
        // was found would show.
        EXPECT_EQ(readAll(preferences), before) << bytes.left(120).toStdString();
    }
    const QString fifo = files.filePath(QStringLiteral("pipe.kavrasettings"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    model.importAppSettings(fifo);
    EXPECT_EQ(model.dataTransferMessageText(), "Import failed: The file could not be read: it is not a regular file.");
    // For a file that can't be opened the message carries the system's own reason.
    model.importAppSettings(files.filePath(QStringLiteral("missing")));
    EXPECT_EQ(model.dataTransferMessageText(), "Import failed: The file could not be read: No such file or directory");
    EXPECT_EQ(readAll(preferences), before);
    // The value the model holds in memory has to survive as well, not just the file.
    EXPECT_EQ(model.themeMode(), ThemeMode::dark);
}

// Exports settings, changes them, imports the file and exports again. The two files must match, so
// a setting that is lost on either way shows up as a difference.
TEST_F(DataTransferTest, SettingsRoundTripThroughAScratchModel) {
    AppModel& model = makeTransferModel();
    model.setThemeMode(ThemeMode::light);
    model.setIdleTimeoutMinutes(42);
    model.setCopySoundName(QStringLiteral("Tink"));
    model.upsertAppCapturePolicy(QStringLiteral("org.keepassxc.keepassxc"), QStringLiteral("KeePassXC"),
                                 AppCapturePolicyAction::ignore);
    sidebar->setPreferredLayout(640, SidebarPlacementEdge::left, 16);
    ::umask(0);
    // With the umask at 0 nothing is taken off the mode a file is created with. The 0600 checked
    // below must therefore come from the export itself.
    const QString first = files.filePath(QStringLiteral("nested/first.kavrasettings"));
    model.exportAppSettings(first);
    ::umask(022);
    EXPECT_EQ(model.dataTransferMessageText(), "Exported settings to first.kavrasettings.");
    EXPECT_EQ(model.dataTransferDetail(), "Export complete.");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // A scratch model with its own preferences and sidebar.
    model.setThemeMode(ThemeMode::dark);
    // The same model is moved to other values, so the second export can match the first only if
    // the import has brought the old ones back.
    model.setIdleTimeoutMinutes(3);
    sidebar->setPreferredLayout(900, SidebarPlacementEdge::right, 0);
    model.importAppSettings(first);
    const QString second = files.filePath(QStringLiteral("second.kavrasettings"));
    model.exportAppSettings(second);
    // The time of export is the one part that may differ between the files, so it is taken out of
    // both. The pattern has spaces around the colon because the settings file is written indented.
    const QRegularExpression time(QStringLiteral("\"exportedAt\" : \\d+"));
    EXPECT_EQ(QString::fromUtf8(readAll(first)).remove(time), QString::fromUtf8(readAll(second)).remove(time));
    EXPECT_EQ(model.themeMode(), ThemeMode::light);
    EXPECT_EQ(model.idleTimeoutMinutes(), 42);
}

// --- Export (through the store's migration stream) ---

namespace {

// 200 mixed clips: texts in several scripts, images, file lists, rich types
// with binary data, sensitive marks, a paste before its copy, events without ids.
QList<MigratableClip> mixedClips() {
    QList<MigratableClip> clips;
    const QStringList texts{QStringLiteral("plain ascii"),     QStringLiteral("日本語のテキスト"),
                            QStringLiteral("Ελληνικά"),        QStringLiteral("עברית"),
                            QStringLiteral("emoji 😀 / slash"), QStringLiteral("Кириллица")};
    for (int i = 0; i < 200; ++i) {
        MigratableClip clip;
        const qint64 time = 1767225600000 + i * 1000;
        MigratableEvent copy;
        copy.type = ClipEventType::copy;
        copy.time = time;
        // Clips 0, 7, 14 and so on get no event id, so the round trip also covers events that must
        // be matched without one.
        if (i % 7 != 0) copy.id = QStringLiteral("mixed-%1").arg(i);
        copy.appBundle = QStringLiteral("org.example.app%1").arg(i % 5);
        copy.appName = QStringLiteral("App %1").arg(i % 5);
        copy.windowTitle = QStringLiteral("Window %1").arg(i);
        switch (i % 5) {
            case 0:
            case 1:
                clip.kind = ClipKind::textOnly;
                // The number at the end keeps texts apart that use the same sample: clips 0 and 6
                // both use the first one, but would end in 0 and 6.
                clip.text = texts[i % texts.size()] + QString::number(i);
                break;
            case 2:
                clip.kind = ClipKind::imageOnly;
                // In this branch i % 5 is 2, so the images are all 6 by 3 pixels. The hue, from 2
                // up to 197, is what makes each a different image.
                clip.imageData = solidPng(QColor::fromHsv(i % 360, 200, 200), QSize(4 + i % 5, 3));
                break;
            case 3:
                clip.kind = ClipKind::textOnly;
                clip.isFile = true;
                clip.text = QStringLiteral("file:///home/user/doc%1.txt\nfile:///home/user/pic%1.png").arg(i);
                break;
            case 4:
                clip.kind = ClipKind::textOnly;
                clip.text = QStringLiteral("<b>rich %1</b>").arg(i);
                // The binary type starts with a NUL byte and holds 0xff, which isn't valid UTF-8,
                // so it survives only if it is carried as bytes. Its length is given explicitly,
                // since the literal would otherwise end at the NUL.
                clip.richTypes = {
                    {0, QStringLiteral("text/html"), QStringLiteral("<b>rich %1</b>").arg(i).toUtf8()},
                    {0, QStringLiteral("application/x-binary"), QByteArray("\x00\xff\x10", 3) + QByteArray::number(i)}};
                break;
        }
        clip.isSensitive = i % 11 == 0;
        if (i % 13 == 0) {
            // A paste before its copy.
            MigratableEvent paste = copy;
            // The paste is both 10 earlier than the copy and listed before it. Clip 13 gets
            // "mixed-13-p" and then "mixed-13"; clip 91 has no id to extend, so both of its events
            // go without.
            paste.type = ClipEventType::paste;
            paste.time = time - 10;
            if (paste.id) paste.id = *paste.id + QStringLiteral("-p");
            clip.events = {paste, copy};
        } else {
            clip.events = {copy};
        }
        clips.append(clip);
    }
    return clips;
}

// Sorted keys give equal clips equal bytes, so two stores can be compared as lists. The comparison
// covers the order of the clips too.
QList<QByteArray> streamedJson(ClipStoring& store) {
    QList<QByteArray> clips;
    store.streamMigrationClips([&](const MigratableClip& clip) { clips.append(clip.toJson(JsonKeyOrder::sorted)); });
    return clips;
}

}  // namespace

// Takes one source store through both export modes into plain and encrypted stores, four targets
// in all, and imports each file twice.
TEST_F(DataTransferTest, RoundTripIntoEmptyStoresOfEachMode) {
    TempDir stores;
    // Held for the whole test, because the stores and the streaming functions are all used
    // directly on this thread.
    const AllowStoreCallOnThisThread allow;
    auto source = std::make_shared<ClipStore>(stores.filePath("source/kavra.db"), stores.filePath("source/blobs"),
                                              std::make_shared<PlainEncryptionManager>());
    source->importBatch(mixedClips(), 1);
    // The expected clips are read back from the source store and not taken from mixedClips, so
    // both sides of the comparison have gone through a store in the same way.
    const QList<QByteArray> expected = streamedJson(*source);
    ASSERT_EQ(expected.size(), 200);
    createVault();
    // The encrypted stores below take the vault as their key manager, so it has to be unlocked
    // before they are opened.
    vault->unlockWithPassword(QStringLiteral("correct horse"));
    for (const ClipboardExportMode mode : {ClipboardExportMode::plain, ClipboardExportMode::encrypted}) {
        const QString file = files.filePath(QStringLiteral("round-%1.kavra").arg(rawValue(mode)));
        const auto written = AppModel::performStreamedExport({.target = file,
                                                              .store = source,
                                                              .mode = mode,
                                                              .passwordUtf8 = SecureBytes::fromByteArray("pw"),
                                                              .iterations = 100000});
        EXPECT_EQ(written.count, 200);
        EXPECT_EQ(written.requiredPayloadFailures, 0);
        for (const SecurityMode storeMode : {SecurityMode::plain, SecurityMode::encrypted}) {
            std::shared_ptr<EncryptionManaging> keys = std::make_shared<PlainEncryptionManager>();
            if (storeMode == SecurityMode::encrypted) keys = vault;
            const QString name = QStringLiteral("%1-%2").arg(rawValue(mode), rawValue(storeMode));
            // Each pair of modes has a folder of its own, such as plain-encrypted, so the first
            // import meets an empty store.
            auto target = std::make_shared<ClipStore>(stores.filePath(name + "/kavra.db"),
                                                      stores.filePath(name + "/blobs"), keys);
            const auto first = AppModel::performStreamedImport(
                {.file = file, .store = target, .passwordUtf8 = SecureBytes::fromByteArray("pw"), .fallbackTime = 5});
            // The numbers are clips read, imported and skipped. The second import turns 200, 200,
            // 0 into 200, 0, 200.
            EXPECT_EQ(first, (AppModel::StreamedImportSummary{200, 200, 0})) << name.toStdString();
            EXPECT_EQ(streamedJson(*target), expected) << name.toStdString();
            const auto second = AppModel::performStreamedImport(
                {.file = file, .store = target, .passwordUtf8 = SecureBytes::fromByteArray("pw"), .fallbackTime = 5});
            EXPECT_EQ(second, (AppModel::StreamedImportSummary{200, 0, 200})) << name.toStdString();
        }
    }
}

// Stops one export by an exception and another by a failing write. Both times the old target must
// keep its content and the folder must hold nothing else.
TEST_F(DataTransferTest, FailedExportsLeaveTheOldTargetAndNoTemporaryFile) {
    AppModel& model = makeTransferModel();
    onStore([](ClipStoring& store) {
        // Twenty clips of more than 3000 characters each make an export of over 60,000 bytes,
        // enough to run into the size limit set further down.
        store.importBatch(textClips(20, QStringLiteral("big ") + QString(3000, 'x'), 1), 1);
    });
    const QString target = files.filePath(QStringLiteral("old.kavra"));
    ASSERT_TRUE(writeFile(target, "old contents"));
    // Includes hidden files, so a temporary file left beside the target would be seen whatever its
    // name.
    const auto listing = [&] { return QDir(files.path()).entryList(QDir::Files | QDir::Hidden); };
    {
        const AllowStoreCallOnThisThread allow;
        EXPECT_THROW(AppModel::performStreamedExport({.target = target,
                                                      .store = model.store(),
                                                      .afterClip =
                                                          [](qint64 index, const QByteArray&) {
                                                              if (index == 2) throw std::runtime_error("stopped");
                                                          }}),
                     std::runtime_error);
    }
    EXPECT_EQ(readAll(target), "old contents");
    EXPECT_EQ(listing(), QStringList{"old.kavra"});

    // A file-size limit makes a write fail partway.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process when a write passes the limit. Ignoring it, before
    // the limit is set, turns that into an ordinary write error the export can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit alone. The hard limit stays, because an unprivileged process could not
    // raise it again to restore the old state.
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString message = exportFile(target, ClipboardExportMode::plain);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The signal's handling is restored after the limit, so no write can meet the limit with the
    // default action in force.
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.startsWith("Export failed: Could not write the file: ")) << message.toStdString();
    EXPECT_EQ(readAll(target), "old contents");
    EXPECT_EQ(listing(), QStringList{"old.kavra"});

    // A new file is private whatever the umask.
    const mode_t umask = ::umask(0);
    const QString fresh = files.filePath(QStringLiteral("sub/new.kavra"));
    const QString done = exportFile(fresh, ClipboardExportMode::plain);
    ::umask(umask);
    EXPECT_EQ(done, "Exported history to new.kavra.");
    // All twenty clips are still exported, so the failed attempts have left the store as it was.
    EXPECT_EQ(model.dataTransferDetail(), "Exported 20 clips.");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Puts a marker into each kind of content, exports sealed, and searches the temporary file as well
// as the finished files for them.
TEST_F(DataTransferTest, AnEncryptedExportWritesNoPlaintext) {
    makeTransferModel();
    const QStringList markers{"MARKERTEXT", "MARKERTITLE", "MARKERAPP", "MARKERRICH", "MARKERIMAGE"};
    onStore([&](ClipStoring& store) {
        MigratableClip clip = textClip(QStringLiteral("MARKERTEXT body"), QStringLiteral("m1"), 10);
        clip.events[0].windowTitle = QStringLiteral("MARKERTITLE");
        clip.events[0].appName = QStringLiteral("MARKERAPP");
        // Large enough that the writer's buffer reaches the file before the pause.
        clip.richTypes = {
            {0, QStringLiteral("text/html"), QByteArray("<i>MARKERRICH</i>") + QByteArray(300 * 1024, 'r')}};
        MigratableClip image;
        image.kind = ClipKind::imageOnly;
        // The marker is appended behind the image's own data, so it can be searched for as text
        // like the others.
        image.imageData = solidPng(Qt::green) + "MARKERIMAGE";
        image.events = textClip({}, QStringLiteral("m2"), 20).events;
        store.importBatch({clip, image, textClip(QStringLiteral("MARKERTEXT 2"), QStringLiteral("m3"), 30)}, 1);
    });
    const QString target = files.filePath(QStringLiteral("sealed.kavra"));
    QByteArray midway;
    {
        const AllowStoreCallOnThisThread allow;
        const auto result =
            AppModel::performStreamedExport({.target = target,
                                             .store = model->store(),
                                             .mode = ClipboardExportMode::encrypted,
                                             .passwordUtf8 = SecureBytes::fromByteArray("pw"),
                                             .iterations = 100000,
                                             .afterClip = [&](qint64 index, const QByteArray& temporary) {
                                                 // Reads the temporary file after the second clip,
                                                 // while the export is still going on. Once the
                                                 // export has ended it is too late to see what was
                                                 // written under that name.
                                                 if (index == 1) midway = readAll(QFile::decodeName(temporary));
                                             }});
        EXPECT_EQ(result.count, 3);
    }
    // Without this, a temporary file that could not be read would make the search below pass with
    // nothing to search.
    ASSERT_FALSE(midway.isEmpty());
    QByteArray everything = midway;
    QDirIterator it(files.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) everything += readAll(it.next());
    for (const QString& marker : markers) {
        EXPECT_FALSE(everything.contains(marker.toUtf8())) << marker.toStdString();
        // Binary data is carried in the JSON as Base64, so content written unsealed could also
        // show in that form.
        EXPECT_FALSE(everything.contains(marker.toUtf8().toBase64())) << marker.toStdString();
    }
    // The image's PNG signature would show in its Base64.
    EXPECT_FALSE(everything.contains("iVBORw0KGgo"));
    const auto header = AppModel::readStreamHeader(target);
    EXPECT_EQ(header.mode, ClipboardExportMode::encrypted);
}

// The child side of the kill test: imports the file named by the
// environment into the store named there, then exits.
TEST(DataTransferChild, ImportsWhenAsked) {
    // In an ordinary run the variable isn't set and the test skips itself. The kill test sets it
    // for the child process.
    const QString database = qEnvironmentVariable("KAVRA_IMPORT_CHILD_DB");
    if (database.isEmpty()) GTEST_SKIP() << "run by DataTransferTest.KilledImportLeavesTheHistory";
    const AllowStoreCallOnThisThread allow;
    auto store = std::make_shared<ClipStore>(database, qEnvironmentVariable("KAVRA_IMPORT_CHILD_BLOBS"),
                                             std::make_shared<PlainEncryptionManager>());
    std::printf("importing\n");
    // Output to a pipe is buffered, so without the flush the parent could wait for this line until
    // the child ended, and there would be no import left to kill.
    std::fflush(stdout);
    AppModel::performStreamedImport({.file = qEnvironmentVariable("KAVRA_IMPORT_CHILD_FILE"), .store = store});
}

// Kills a process in the middle of an import, three times over the same database, and expects the
// history and blob files from before each time.
TEST_F(DataTransferTest, KilledImportLeavesTheHistory) {
    TempDir folder;
    const QString database = folder.filePath(QStringLiteral("kavra.db"));
    const QString blobs = folder.filePath(QStringLiteral("blobs"));
    const auto snapshot = [&] {
        const AllowStoreCallOnThisThread allow;
        QStringList texts;
        {
            ClipStore store(database, blobs, std::make_shared<PlainEncryptionManager>());
            for (const ClipListItem& item :
                 store.fetchRecentEvents(100000, 0, ClipSortMode::lastActivity, ClipFilterMode::all))
                texts << item.displayTitle;
        }
        // Listed once the store is closed: the sweep of files no clip names
        // goes on in steps while it is open and ends at the latest on close.
        return texts + folderListing(blobs);
    };
    {
        const AllowStoreCallOnThisThread allow;
        ClipStore store(database, blobs, std::make_shared<PlainEncryptionManager>());
        // The store is closed at the end of this block, before the snapshot opens the same
        // database.
        store.importBatch(textClips(50, QStringLiteral("before"), 1), 1);
    }
    const QStringList before = snapshot();
    QList<MigratableClip> clips;
    for (int i = 0; i < 1500; ++i) {
        MigratableClip clip = textClip({}, QStringLiteral("img-%1").arg(i), 100000 + i);
        clip.kind = ClipKind::imageOnly;
        // textClip has set the text to an empty string; resetting it makes this a clip without
        // text.
        clip.text.reset();
        // Red counts up to 255 and green carries on from there, so image 300 is (44, 1, 7) and no
        // two images are alike. The large number keeps the import busy long enough to be hit.
        clip.imageData = solidPng(QColor::fromRgb(i % 256, (i / 256) % 256, 7), QSize(40, 30));
        clips.append(clip);
    }
    const QString file = files.filePath(QStringLiteral("large.kavra"));
    ASSERT_TRUE(writeFile(file, exportFileBytes(clips)));

    // A fixed seed gives the same delays on each run with the same standard library.
    std::mt19937 random(40);
    // The database isn't renewed between attempts, so each later import starts from what the last
    // kill and the snapshot after it have left.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAVRA_IMPORT_CHILD_DB"), database);
        environment.insert(QStringLiteral("KAVRA_IMPORT_CHILD_BLOBS"), blobs);
        environment.insert(QStringLiteral("KAVRA_IMPORT_CHILD_FILE"), file);
        child.setProcessEnvironment(environment);
        // The child is this same test program, narrowed by the filter to the one test that
        // performs the import.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DataTransferChild.ImportsWhenAsked")});
        ASSERT_TRUE(child.waitForStarted());
        // Let it reach the import, then kill it somewhere inside.
        QByteArray said;
        while (!said.contains("importing") && child.waitForReadyRead(60000)) said += child.readAllStandardOutput();
        // The test framework prints lines of its own first and output can arrive in pieces, so the
        // loop above collects it until the word appears or a wait fails.
        ASSERT_TRUE(said.contains("importing")) << said.toStdString();
        QThread::msleep(std::uniform_int_distribution<int>(50, 600)(random));
        // SIGKILL can't be caught, so no destructor or handler in the child gets to tidy up.
        test::signalChild(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished();
        // A child that had finished would end normally and its images would rightly be in the
        // store, so the comparison below means something only after a kill.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child finished before the kill";
        EXPECT_EQ(snapshot(), before) << attempt;
    }
}

TEST_F(DataTransferTest, AnImageBombIsStoredWithoutDecodingItWhole) {
    makeTransferModel();
    // A valid PNG header declaring 60,000 × 60,000 pixels over a few bytes of data.
    const QByteArray bomb(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\xea\x60\x00\x00\xea\x60\x08\x02\x00"
        "\x00"
        "\x00\x0f\xb0\xe2\x15\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\xa0\x0c\x00\x00\x00\x40\x00\x01\xb7\x34"
        "\x7c"
        "\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        69);
    // The array above gives its length of 69 explicitly because the data contains NUL bytes.
    // Decoded whole at four bytes a pixel, the declared size would take 14.4 GB.
    MigratableClip clip = textClip({}, QStringLiteral("bomb"), 10);
    clip.kind = ClipKind::imageOnly;
    clip.text.reset();
    clip.imageData = bomb;
    const QString path = files.filePath(QStringLiteral("bomb.kavra"));
    ASSERT_TRUE(writeFile(path, exportFileBytes({clip})));
    // The import succeeds and keeps the clip, so the declared size is no reason for refusal. A
    // single clip is also worded in the singular.
    EXPECT_EQ(importFile(path), "Imported 1 clip. Skipped 0 already existing.");
    EXPECT_EQ(storedTexts().size(), 1);
}
