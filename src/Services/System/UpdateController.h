#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVersionNumber>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace kavra {

// The newest release a feed lists.
struct UpdateFeedItem {
    QVersionNumber version;
    QString title;
    QString notes;  // plain text, shown as such
    QUrl link;      // the download page; empty when the feed gave none that may be opened
};

// How a check ended. `message` is the English text to show (translated by
// the caller); `item` is set for updateAvailable and upToDate.
struct UpdateCheckResult {
    enum class Outcome { updateAvailable, upToDate, failed };
    Outcome outcome = Outcome::failed;
    QString message;               // English, with "%@" placeholders
    QStringList messageArguments;  // fill the placeholders in order
    std::optional<UpdateFeedItem> item;
};

// Where a check came from: automatic checks stay silent unless they find an update.
enum class UpdateCheckOrigin { user, automatic };

// Parses a release feed: an RSS document whose <item>s each carry <version>,
// <title>, <description> (notes) and <link>. The newest version wins. None
// for a document that is not such a feed or lists no valid version.
std::optional<UpdateFeedItem> parseUpdateFeed(const QByteArray& document);

// Whether a download link may be opened: https, or http to a loopback host
// (a feed served on this machine).
bool isOpenableUpdateLink(const QUrl& link);

// Our own small checker of a release feed: it never downloads or runs
// anything, it only says whether a newer version is listed. Main thread.
class UpdateController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maximumFeedBytes = 1024 * 1024;
    static constexpr int automaticCheckIntervalMs = 24 * 60 * 60 * 1000;

    struct Options {
        QUrl feedUrl;  // empty: no feed, no checks
        QVersionNumber currentVersion;
        bool startUpdater = true;  // false in automated runs: nothing is ever fetched
    };

    // The feed of this build: $KAVRA_UPDATE_FEED_URL when set, else the
    // build setting of that name (empty by default).
    static QUrl configuredFeedUrl();

    explicit UpdateController(Options options, QObject* parent = nullptr);
    ~UpdateController() override;

    // A feed is configured and the updater started.
    bool canCheckForUpdates() const;
    // Daily checks while on (the first a day after turning on).
    void setAutomaticallyChecksForUpdates(bool enabled);
    bool automaticallyChecksForUpdates() const { return automatic_; }
    // Fetches the feed now; a check already running is replaced. Without a
    // feed it reports the failure at once.
    void checkForUpdates(UpdateCheckOrigin origin = UpdateCheckOrigin::user);

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void checkFinished(const kavra::UpdateCheckResult& result, kavra::UpdateCheckOrigin origin);

private:
    void finish(QNetworkReply* reply, UpdateCheckOrigin origin);

    Options options_;
    bool automatic_ = false;
    std::unique_ptr<QNetworkAccessManager> network_;
    QNetworkReply* pending_ = nullptr;
    QTimer* dailyTimer_ = nullptr;
};

}  // namespace kavra
