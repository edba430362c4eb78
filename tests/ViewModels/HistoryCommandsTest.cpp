// The command line's list: one clip a line whatever its text holds, nothing a
// terminal obeys, valid JSON, and a search that shows what the windows show.
#include "ViewModels/CopyBackFixture.h"
#include "ViewModels/HistoryCommands.h"
#include "ViewModels/HistoryListing.h"
#include "ViewModels/ResultsController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <gtest/gtest.h>

#include <map>

namespace kavra {
namespace {

const QString kEmoji = QStringLiteral("\U0001F600");

TEST(HistoryCommands, AListLineIsTheFirstLineThatIsNotBlankWithItsControlsEscaped) {
    const struct {
        QString text;
        QByteArray line;
    } cases[] = {
        {QStringLiteral("plain"), "7\tplain\n"},
        {QStringLiteral("\n  \nsecond\tcolumn\r\nthird"), "7\tsecond\\tcolumn\\r\n"},
        {QStringLiteral("back\\slash é"), "7\tback\\\\slash \xc3\xa9\n"},
        {QStringLiteral(""), "7\t\n"},
        {QString(300, u'x'), "7\t" + QByteArray(200, 'x') + "\n"},
        // C0 controls, DEL and C1 controls (CSI, NEL) are shown, never sent.
        {QStringLiteral("\x1b]0;title\x07\x1b[2J"), "7\t\\u001b]0;title\\u0007\\u001b[2J\n"},
        {QStringLiteral("nul\u0000 del\u007f c1\u009b2J nel\u0085."),
         "7\tnul\\u0000 del\\u007f c1\\u009b2J nel\\u0085.\n"},
        {QStringLiteral("\x01\x1f"), "7\t\\u0001\\u001f\n"},
        // Bidirectional embeddings, overrides and isolates.
        {QStringLiteral("pay \u202egpj.exe \u202a\u202b\u202c\u202d \u2066\u2067\u2068\u2069"),
         "7\tpay \\u202egpj.exe \\u202a\\u202b\\u202c\\u202d \\u2066\\u2067\\u2068\\u2069\n"},
        // Their neighbours are ordinary characters.
        {QStringLiteral("\u00a0\u00a1\u2029\u202f\u2065\u206a"),
         QStringLiteral("7\t\u00a0\u00a1\u2029\u202f\u2065\u206a\n").toUtf8()},
        // The cut after 200 characters keeps a surrogate pair and a combining mark whole.
        {QString(199, u'a') + kEmoji + QStringLiteral("tail"), "7\t" + QByteArray(199, 'a') + "\xf0\x9f\x98\x80\n"},
        {QString(199, u'a') + QStringLiteral("e\u0301") + QStringLiteral("tail"),
         "7\t" + QByteArray(199, 'a') + "e\xcc\x81\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(HistoryCommands::formatLine(7, c.text), c.line) << c.text.toStdString();
}

// The JSON list escapes what the plain list does: `jq -r` would otherwise
// hand DEL, the C1 controls and the bidirectional controls to a terminal.
// What is read back is the text itself.
TEST(HistoryCommands, AJsonObjectHoldsNothingATerminalObeys) {
    ClipListItem item;
    item.id = 7;
    item.eventTime = 1'700'000'000'000;
    item.appName = QStringLiteral("ed\u009bitor \u202e");
    const QString text = QStringLiteral(
                             "esc\x1b[2J del\u007f csi\u009b1m osc\u009d pay \u202egpj.exe "
                             "\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069 "
                             "kept \u00a1\u00e9\u0100\u2065\u206a") +
                         kEmoji;
    const QByteArray json = HistoryCommands::formatJsonObject(item, text, false);
    const QList<QByteArray> raw{"\x1b",         "\x7f",         "\xc2\x9b",     "\xc2\x9d",
                                "\xe2\x80\xae", "\xe2\x80\xaa", "\xe2\x81\xa6", "\xe2\x81\xa9"};
    for (const QByteArray& bytes : raw) EXPECT_FALSE(json.contains(bytes)) << json.toHex(' ').toStdString();
    for (const char* escape : {"\\u007f", "\\u009b", "\\u009d", "\\u202e", "\\u202a", "\\u2069"})
        EXPECT_TRUE(json.contains(escape)) << escape << " in " << json.toStdString();
    // Their neighbours, a character whose bytes hold 0x80 and one of four bytes stay as they are.
    EXPECT_TRUE(json.contains(QStringLiteral("kept \u00a1\u00e9\u0100\u2065\u206a").toUtf8() + "\xf0\x9f\x98\x80"))
        << json.toStdString();
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(object.value(QStringLiteral("preview")).toString(), HistoryCommands::previewText(text));
    EXPECT_EQ(object.value(QStringLiteral("app")).toString(), *item.appName);
}

TEST(HistoryCommands, APreviewIsCutAtWholeCharacters) {
    EXPECT_EQ(HistoryCommands::previewText(QString(99, u'a') + kEmoji + QStringLiteral("b")),
              QString(99, u'a') + kEmoji);
    EXPECT_EQ(HistoryCommands::previewText(QStringLiteral("  two\n\nlines  ")), QStringLiteral("two lines"));
    EXPECT_EQ(HistoryCommands::previewText(QString(150, u'z')), QString(100, u'z'));
}

// The listings of a hosted model over a real plain store.
class HistoryCommandsListTest : public test::CopyBackTest {
protected:
    ~HistoryCommandsListTest() override {
        if (model) model->storeWorkRunners().waitForDone();
    }

    // The whole listing, its pages joined.
    HistoryCommands::Answer list(HistoryCommands::ListRequest request) {
        const std::shared_ptr<HistoryListing> listing = HistoryListing::make(*model, std::move(request));
        HistoryCommands::Answer answer;
        bool last = false;
        while (!last) {
            std::optional<HistoryListing::Page> page;
            listing->next([&page](HistoryListing::Page given) { page = std::move(given); });
            EXPECT_TRUE(runUntil([&] { return page.has_value(); }));
            if (!page) return answer;
            answer.outcome = page->outcome;
            answer.message = page->message;
            answer.body += page->body;
            last = page->last;
        }
        return answer;
    }

    // The ids the main window's search shows for `query`.
    QList<qint64> shownByTheWindows(const QString& query) {
        ResultsController& windows = model->mainResults();
        windows.performSearch(query);
        EXPECT_TRUE(runUntil([&] { return !windows.isSearching(); })) << query.toStdString();
        QList<qint64> shown;
        for (const ClipListItem& row : windows.searchResults()) shown.append(row.id);
        return shown;
    }

    // The ids of a plain listing's lines, in order.
    static QList<qint64> listedIds(const QByteArray& body) {
        QList<qint64> listed;
        for (const QByteArray& line : body.split('\n'))
            if (!line.isEmpty()) listed.append(line.left(line.indexOf('\t')).toLongLong());
        return listed;
    }

    static QJsonArray strictArray(const QByteArray& body) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << body.toStdString();
        // A lone surrogate would be written as its escape, which strict readers refuse.
        EXPECT_FALSE(body.toLower().contains("\\ud8")) << body.toStdString();
        EXPECT_TRUE(document.isArray());
        return document.array();
    }
};

TEST_F(HistoryCommandsListTest, TheJsonListIsValidWhenThePreviewsCutMeetsASurrogatePair) {
    makeCopyBackModel();
    const ClipListItem clip = seedText(QString(99, u'a') + kEmoji + QStringLiteral(" and more"));
    const HistoryCommands::Answer answer = list({.limit = 5, .search = {}, .json = true});
    ASSERT_EQ(answer.outcome, HistoryCommands::Outcome::done) << answer.message.toStdString();
    const QJsonArray array = strictArray(answer.body);
    ASSERT_EQ(array.size(), 1);
    EXPECT_EQ(array.at(0).toObject().value(QStringLiteral("id")).toInteger(), clip.id);
    EXPECT_EQ(array.at(0).toObject().value(QStringLiteral("preview")).toString(), QString(99, u'a') + kEmoji);
}

// The windows' search lists a matching clip whose text the sensitive lock
// hides, as a masked row; the command line's shows the same rows, as
// masked, and no more of their text.
TEST_F(HistoryCommandsListTest, ASearchListsTheRowsTheWindowsSearchShowsWithHiddenTextsMasked) {
    makeCopyBackModel();
    model->setSensitiveRevealRequiresAuth(true);
    const ClipListItem open = seedText(QStringLiteral("bank holiday plans"));
    const ClipListItem hidden = seed({.kind = ClipKind::textOnly,
                                      .text = QStringLiteral("my bank password is tulip-42"),
                                      .createdAt = 1'800'000'000'000,
                                      .markSensitive = true});
    seedText(QStringLiteral("nothing to do with it"));
    ASSERT_TRUE(model->isSensitiveItemLocked(hidden));

    for (const QString& query : {QStringLiteral("bank"), QStringLiteral("tulip"), QStringLiteral("holiday")}) {
        const QList<qint64> shown = shownByTheWindows(query);
        const HistoryCommands::Answer lines = list({.limit = 100, .search = query, .json = false});
        const QList<qint64> listed = listedIds(lines.body);
        EXPECT_EQ(listed, shown) << query.toStdString() << lines.body.toStdString();
        EXPECT_FALSE(lines.body.contains("tulip") || lines.body.contains("password")) << lines.body.toStdString();

        const QJsonArray array = strictArray(list({.limit = 100, .search = query, .json = true}).body);
        EXPECT_EQ(array.size(), shown.size());
        for (const QJsonValue& entry : array) {
            const QString preview = entry.toObject().value(QStringLiteral("preview")).toString();
            EXPECT_FALSE(preview.contains(QStringLiteral("tulip"))) << preview.toStdString();
        }
    }
    EXPECT_NE(open.id, hidden.id);
}

// The command line reads a query as the windows do under the user's search
// mode: the rich mode's "or" joins alternatives, the plain mode's is one
// more keyword, which "password" holds.
TEST_F(HistoryCommandsListTest, ASearchReadsTheQueryInTheSearchModeTheWindowsUse) {
    makeCopyBackModel();
    seedText(QStringLiteral("bank holiday plans"));
    seedText(QStringLiteral("nothing to do with it"));
    seedText(QStringLiteral("bank password: nothing yet"));
    seedText(QStringLiteral("an unrelated clip"));

    std::map<SearchExperienceMode, QList<qint64>> listedIn;
    for (const SearchExperienceMode mode : allSearchExperienceModes) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        model->setSearchExperienceMode(mode);
        ResultsController& windows = model->mainResults();
        ASSERT_EQ(windows.searchMode(), mode);
        for (const QString& query : {QStringLiteral("bank or nothing"), QStringLiteral("\"bank holiday\"")}) {
            const QList<qint64> shown = shownByTheWindows(query);
            const HistoryCommands::Answer lines = list({.limit = 100, .search = query, .json = false});
            const QList<qint64> listed = listedIds(lines.body);
            EXPECT_EQ(listed, shown) << query.toStdString() << lines.body.toStdString();
            if (query.startsWith(u'b')) listedIn[mode] = listed;
        }
    }
    // The two modes tell the query apart here.
    EXPECT_EQ(listedIn[SearchExperienceMode::rich].size(), 3);
    EXPECT_EQ(listedIn[SearchExperienceMode::plain].size(), 1);
}

}  // namespace
}  // namespace kavra
