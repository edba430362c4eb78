// The update check against a feed served on loopback: versions compared,
// every kind of bad answer reported, nothing opened that may not be.
#include "Services/System/UpdateController.h"
#include "support/FeedServer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <map>

namespace kavra {
namespace {

using test::feed;
using test::FeedServer;

std::optional<UpdateCheckResult> check(const QUrl& feedUrl) {
    UpdateController controller({.feedUrl = feedUrl, .currentVersion = QVersionNumber(1, 4, 0), .startUpdater = true});
    std::optional<UpdateCheckResult> result;
    QObject::connect(&controller, &UpdateController::checkFinished,
                     [&](const UpdateCheckResult& r, UpdateCheckOrigin) { result = r; });
    controller.checkForUpdates();
    QElapsedTimer waited;
    waited.start();
    while (!result && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return result;
}

using Outcome = UpdateCheckResult::Outcome;

TEST(UpdateController, ComparesTheNewestListedVersionWithOurs) {
    FeedServer server;
    server.serve("/newer", feed({{"1.3.9", "https://kavra.example/1.3.9"}, {"1.10.0", "https://kavra.example/1.10"}}));
    server.serve("/same", feed({{"1.4.0", "https://kavra.example/1.4"}}));
    server.serve("/older", feed({{"1.2", "https://kavra.example/1.2"}}));

    const auto newer = check(server.url("/newer"));
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->outcome, Outcome::updateAvailable);
    ASSERT_TRUE(newer->item);
    EXPECT_EQ(newer->item->version, QVersionNumber(1, 10, 0));
    EXPECT_EQ(newer->item->notes, QStringLiteral("<b>Notes</b> for 1.10.0"));  // kept as text, never markup
    EXPECT_EQ(newer->item->link, QUrl(QStringLiteral("https://kavra.example/1.10")));

    for (const QByteArray& path : {QByteArray("/same"), QByteArray("/older")}) {
        const auto result = check(server.url(path));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outcome, Outcome::upToDate) << path.constData();
        EXPECT_EQ(result->message, QStringLiteral("Kavra Clipboard is up to date."));
    }
}

TEST(UpdateController, BadAnswersEachGiveAClearMessage) {
    FeedServer server;
    server.serve("/malformed", "<rss><channel><item><version>2.0</version>");
    server.serve("/not-a-feed", "<html><body>2.0</body></html>");
    server.serve("/oversize",
                 feed({{"2.0", "https://kavra.example/2"}}) + QByteArray(UpdateController::maximumFeedBytes, ' '));
    server.serve("/file-link", feed({{"2.0", "file:///etc/passwd"}}));
    server.serve("/remote-http-link", feed({{"2.0", "http://kavra.example/2"}}));
    const struct {
        QByteArray path;
        QString message;
    } cases[] = {
        {"/malformed", QStringLiteral("The update feed could not be read.")},
        {"/not-a-feed", QStringLiteral("The update feed could not be read.")},
        {"/missing", QStringLiteral("Could not reach the update feed: %@")},
        {"/oversize", QStringLiteral("The update feed is too large.")},
        {"/file-link", QStringLiteral("The update feed gave a download link that cannot be opened safely.")},
        {"/remote-http-link", QStringLiteral("The update feed gave a download link that cannot be opened safely.")},
    };
    for (const auto& row : cases) {
        const auto result = check(server.url(row.path));
        ASSERT_TRUE(result) << row.path.constData();
        EXPECT_EQ(result->outcome, Outcome::failed) << row.path.constData();
        EXPECT_EQ(result->message, row.message) << row.path.constData();
        EXPECT_FALSE(result->item) << row.path.constData();
    }
}

TEST(UpdateController, WithoutAFeedOrInAnAutomatedRunNothingCanBeChecked) {
    UpdateController none({.feedUrl = QUrl(), .currentVersion = QVersionNumber(1), .startUpdater = true});
    EXPECT_FALSE(none.canCheckForUpdates());
    std::optional<UpdateCheckResult> result;
    QObject::connect(&none, &UpdateController::checkFinished,
                     [&](const UpdateCheckResult& r, UpdateCheckOrigin) { result = r; });
    none.checkForUpdates();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, QStringLiteral("No update feed is configured."));

    UpdateController unstarted(
        {.feedUrl = QUrl(QStringLiteral("https://kavra.example/feed")), .currentVersion = {}, .startUpdater = false});
    EXPECT_FALSE(unstarted.canCheckForUpdates());
}

TEST(UpdateController, OnlyHttpsOrLoopbackLinksMayBeOpened) {
    const std::pair<const char*, bool> cases[] = {
        {"https://kavra.example/download", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]/x", true},
        {"http://kavra.example/x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://kavra.example/x", false},
        {"", false},
    };
    for (const auto& [link, openable] : cases)
        EXPECT_EQ(isOpenableUpdateLink(QUrl(QString::fromLatin1(link))), openable) << link;
}

}  // namespace
}  // namespace kavra
