// The command line's listing, page by page: each page is decided under the
// sensitive rule in force when it is handed over, as the windows show it.
#include "ViewModels/HistoryListing.h"

#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModelFixture.h"

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

class HistoryListingTest : public AppModelTest {
protected:
    // Every page of a listing, joined, once it has ended.
    QByteArray listAll(HistoryCommands::ListRequest request, const std::function<void()>& afterFirstAsk = {}) {
        const std::shared_ptr<HistoryListing> listing = HistoryListing::make(*model, std::move(request));
        QByteArray body;
        bool ended = false;
        std::function<void()> ask = [&] {
            listing->next([&](HistoryListing::Page page) {
                EXPECT_EQ(page.outcome, HistoryCommands::Outcome::done) << page.message.toStdString();
                body += page.body;
                ended = page.last;
                if (!ended) ask();
            });
        };
        ask();
        if (afterFirstAsk) afterFirstAsk();
        EXPECT_TRUE(pumpUntil([&] { return ended; }));
        return body;
    }
};

TEST_F(HistoryListingTest, APageDecidedUnderARuleThatChangedMeanwhileIsMadeAgain) {
    AppModel& opened = makeOpenPlainModel();
    opened.setSensitiveRevealRequiresAuth(true);
    opened.setSensitiveRevealUnlocked(false);
    std::optional<ClipListItem> secret;
    qint64 plainId = 0;
    {
        const AllowStoreCallOnThisThread setUp;
        const RecordCopyResult written =
            opened.store()->recordCopy(RecordCopyRequest{.text = QStringLiteral("to be marked"), .createdAt = 1000});
        plainId =
            opened.store()->recordCopy(RecordCopyRequest{.text = QStringLiteral("plain"), .createdAt = 2000}).eventId;
        secret = opened.store()->fetchEvent(written.eventId);
    }
    ASSERT_TRUE(secret);
    const QByteArray hidden = HistoryCommands::sensitiveNotice().toUtf8();

    // Marked while the page is being made: the page comes as the mark has it.
    const QByteArray lines =
        listAll({.limit = 10, .search = {}, .json = false}, [&] { opened.markContentSensitive(secret->contentId); });
    EXPECT_EQ(lines, QByteArray::number(plainId) + "\tplain\n" + QByteArray::number(secret->id) + '\t' + hidden + '\n');

    // Unmarked and revealed: the text and the flag as the windows have them.
    const QByteArray json = listAll({.limit = 10, .search = {}, .json = true}, [&] {
        opened.removeSensitiveContentMark(secret->contentId);
        opened.setSensitiveRevealUnlocked(true);
    });
    EXPECT_TRUE(json.contains("\"preview\":\"to be marked\",\"sensitive\":false")) << json.toStdString();
}

}  // namespace
}  // namespace kavra::test
