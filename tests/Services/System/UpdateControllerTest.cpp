// The update check against a feed served on loopback: versions compared,
// every kind of bad answer reported, nothing opened that may not be.
#include "Services/System/UpdateController.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>

namespace kavra {
namespace {

// Answers GET /<name> with the status and body registered for it.
class FeedServer {
public:
    FeedServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    const QByteArray path = request.split(' ').value(1);
                    const auto it = routes_.find(path);
                    const QByteArray status = it == routes_.end() ? "404 Not Found" : it->second.first;
                    const QByteArray body = it == routes_.end() ? "missing" : it->second.second;
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    void serve(const QByteArray& path, const QByteArray& body, const QByteArray& status = "200 OK") {
        routes_[path] = {status, body};
    }
    QUrl url(const QByteArray& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QString::fromLatin1(path)));
    }

private:
    QTcpServer server_;
    std::map<QByteArray, std::pair<QByteArray, QByteArray>> routes_;
};

QByteArray feed(const QList<std::pair<QByteArray, QByteArray>>& versionsAndLinks) {
    QByteArray items;
    for (const auto& [version, link] : versionsAndLinks)
        items += "<item><title>Kavra " + version + "</title><version>" + version +
                 "</version><description>&lt;b&gt;Notes&lt;/b&gt; for " + version + "</description><link>" + link +
                 "</link></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Releases</title>" + items + "</channel></rss>";
}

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
