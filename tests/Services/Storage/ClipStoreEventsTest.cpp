/*
 * These tests drive copy and paste events, extracted image text and the sensitivity flag through a
 * clip store, then read the tables back with plain SQL. Each test opens its own store and compares
 * rows as strings with '|' between the columns. A write is judged by its return value or
 * exception, by the stored rows and, in places, by an in-memory cache that has to be dropped.
 */
#include "Services/Storage/RecordingTestSupport.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;

namespace {

class ClipStoreEventsTest : public RecordingTest {
protected:
    // One string per content, so a store holding a single content gives a one-element list. The
    // order is copy time, paste time, activity time, copies, pastes: "1000|2000|2000|1|1" is one
    // copy at 1000 and one paste at 2000.
    QStringList aggregates() {
        return rows(QStringLiteral(
            "SELECT last_copied_at, last_pasted_at, last_activity_at, copy_count, paste_count FROM contents;"));
    }
};

}  // namespace

TEST_F(ClipStoreEventsTest, CopyAndPasteEventsMoveOnlyTheirOwnAggregates) {
    openStore();
    const qint64 id = copyText(QStringLiteral("stored"), 1000).contentId;

    // The spaces around the external id matter: the repeat below passes "p-1" without them and
    // must still get this event's id back.
    const qint64 paste = store->recordPaste({.contentId = id,
                                             .appBundle = QStringLiteral("org.example.Term"),
                                             .appName = QStringLiteral("Term"),
                                             .eventExternalId = QStringLiteral(" p-1 "),
                                             .windowTitle = QStringLiteral("shell"),
                                             .at = 2000});
    EXPECT_EQ(aggregates(), QStringList{"1000|2000|2000|1|1"});
    // The same external id again: the stored event, nothing written.
    EXPECT_EQ(store->recordPaste({.contentId = id, .eventExternalId = QStringLiteral("p-1"), .at = 3000}), paste);
    EXPECT_EQ(aggregates(), QStringList{"1000|2000|2000|1|1"});

    // A copy event older than the stored times only counts.
    store->recordCopy(RecordEventRequest{.contentId = id, .appName = QStringLiteral("Editor"), .at = 500});
    // The copy at 500 is older than 1000 and 2000, so all three times hold and only the copy count
    // goes from 1 to 2.
    EXPECT_EQ(aggregates(), QStringList{"1000|2000|2000|2|1"});
    // The app key is built from the bundle id in lower case, not from the app name, which was also
    // given.
    EXPECT_EQ(rows(QStringLiteral("SELECT event_type, event_time, app_key, window_title FROM events WHERE event_id "
                                  "= ?;"),
                   {paste}),
              QStringList{"1|2000|bundle:org.example.term|shell"});
    // The three are the first copy, the paste and the late copy; the repeated paste added no row.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM events;")), QStringList{"3"});
}

TEST_F(ClipStoreEventsTest, EventsOfAMissingContentAreRefused) {
    openStore();
    ClipStoreWriteTestAccess access(*store);
    // A known count is planted so that the empty cache at the end can only come from the refused
    // writes, not from a cache that was never filled.
    access.setCachedEventCount(0);
    const QString before = snapshot();
    for (const bool paste : {false, true}) {
        try {
            if (paste) {
                store->recordPaste({.contentId = 99, .at = 1});
            } else {
                store->recordCopy(RecordEventRequest{.contentId = 99, .at = 1});
            }
            // Reached only when the call returns normally, since a refusal jumps to the handler.
            ADD_FAILURE() << "an event of a missing content was stored";
        } catch (const ClipStoreError& error) {
            EXPECT_EQ(error.code(), 7);
            EXPECT_EQ(error.description(), QStringLiteral("content not found"));
        }
    }
    EXPECT_EQ(snapshot(), before);
    // The cached count is dropped even though the tables are unchanged, so the next reader has to
    // count again.
    EXPECT_EQ(access.cachedEventCount(), std::nullopt);
}

TEST_F(ClipStoreEventsTest, TheFirstExtractedTextWins) {
    openStore();
    const qint64 image = copyImage(pngImage(40, 40), 10).contentId;
    // The planted text is a marker: it must survive each refused attach and disappear with the one
    // that succeeds.
    store->cacheNormalizedText(QStringLiteral("stale"), image);
    for (const QString& blank : {QString(), QStringLiteral(" \n\t ")})
        EXPECT_FALSE(store->attachExtractedText(image, blank));
    // An unknown content gives false here, whereas recording an event for one throws.
    EXPECT_FALSE(store->attachExtractedText(404, QStringLiteral("nobody")));
    EXPECT_EQ(store->cachedNormalizedText(image), QStringLiteral("stale"));

    EXPECT_TRUE(store->attachExtractedText(image, QStringLiteral("  Word\n")));
    EXPECT_FALSE(store->attachExtractedText(image, QStringLiteral("second")));
    EXPECT_EQ(store->cachedNormalizedText(image), std::nullopt);
    // The text is stored trimmed with its case kept, and the preview stays "(image)" instead of
    // taking over the words.
    EXPECT_EQ(rows(QStringLiteral("SELECT has_text, preview_text, CAST(t.data AS TEXT) FROM contents JOIN "
                                  "content_texts t USING (content_id);")),
              QStringList{"1|(image)|Word"});
    // The index holds the lower-case form, "word", while the content's own text stays "Word".
    EXPECT_EQ(rows(QStringLiteral("SELECT text FROM content_fts;")), QStringList{"word"});
}

TEST_F(ClipStoreEventsTest, ExtractedTextIsSealedInEncryptedMode) {
    openStore(SecurityMode::encrypted);
    const qint64 image = copyImage(pngImage(40, 40), 10).contentId;
    EXPECT_TRUE(store->attachExtractedText(image, QStringLiteral("sealed words")));
    const QStringList stored = rows(QStringLiteral("SELECT data FROM content_texts;"));
    // Stops the test here on a wrong count, because first() must not be called on an empty list.
    ASSERT_EQ(stored.size(), 1);
    // The comparison uses the hex form of the plain bytes, so it depends on rows() showing a blob
    // as lower-case hex.
    EXPECT_FALSE(stored.first().contains(QString::fromLatin1(QByteArray("sealed words").toHex())));
    // Index rows would hold the words in readable form, so in this mode none may be written.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM content_fts;")), QStringList{"0"});
}

TEST_F(ClipStoreEventsTest, SensitivityIsSetAndClearedAndAMissingContentIsNoError) {
    openStore();
    const qint64 id = copyText(QStringLiteral("secret"), 1).contentId;
    store->setContentSensitive(id, true);
    EXPECT_EQ(rows(QStringLiteral("SELECT is_sensitive FROM contents;")), QStringList{"1"});
    store->setContentSensitive(id, false);
    EXPECT_EQ(rows(QStringLiteral("SELECT is_sensitive FROM contents;")), QStringList{"0"});
    EXPECT_NO_THROW(store->setContentSensitive(404, true));
}

TEST_F(ClipStoreEventsTest, ACopyMarkedSensitiveIsStoredMarkedInItsOwnWrite) {
    openStore();
    store->recordCopy({.text = QStringLiteral("plain"), .createdAt = 1});
    store->recordCopy({.text = QStringLiteral("concealed"), .createdAt = 2, .markSensitive = true});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(rows(QStringLiteral("SELECT is_sensitive FROM contents ORDER BY rowid;")), (QStringList{"0", "1"}));
}
