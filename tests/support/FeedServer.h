/*
 * Answers HTTP requests from a table of paths, using Qt signals in the thread of the test. Nothing
 * is accepted or answered unless that thread runs an event loop, so a blocking wait in the test
 * would stall the request. A test registers a body, which feed() can build, and passes the
 * matching url() to the code under test.
 */
#pragma once

// A release feed served on loopback for the update checks' tests.

#include <gtest/gtest.h>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <map>
#include <utility>

namespace kavra::test {

// Answers GET /<name> with the status and body registered for it.
class FeedServer {
public:
    // No port is given, so the system picks a free one and tests can run side by side. The
    // handlers capture this, so the object must stay in place while it serves.
    FeedServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // The second word of the request line, slash included: "GET /feed.xml
                    // HTTP/1.1" gives "/feed.xml". With no second word, value(1) gives an empty
                    // array, not an error.
                    const QByteArray path = request.split(' ').value(1);
                    const auto it = routes_.find(path);
                    const QByteArray status = it == routes_.end() ? "404 Not Found" : it->second.first;
                    const QByteArray body = it == routes_.end() ? "missing" : it->second.second;
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the pending reply has been written.
                    socket->disconnectFromHost();
                });
                // deleteLater, because the socket is still emitting its own signal here.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The path needs its leading slash to match a request. Serving it again replaces the earlier
    // answer, and status holds both code and phrase.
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

// Items keep the order of the list, and an empty list gives a channel without items. Versions and
// links go in unescaped, so an ampersand in a link must already be written as an entity. The
// description is escaped HTML, which an XML parser returns as text with bold tags.
inline QByteArray feed(const QList<std::pair<QByteArray, QByteArray>>& versionsAndLinks) {
    QByteArray items;
    for (const auto& [version, link] : versionsAndLinks)
        items += "<item><title>Kavra " + version + "</title><version>" + version +
                 "</version><description>&lt;b&gt;Notes&lt;/b&gt; for " + version + "</description><link>" + link +
                 "</link></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Releases</title>" + items + "</channel></rss>";
}

}  // namespace kavra::test
