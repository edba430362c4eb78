/*
 * Fetches a release feed, picks its newest version and compares that with the running one. A check
 * starts from a call or from the daily timer, and checkForUpdates() sends the request; finish()
 * then judges the reply and reports through checkFinished. pending_ names the one reply that still
 * counts, so at most one check is current and a replaced one ends without a report. The size limit
 * is enforced both while data arrives and again when the body is read.
 */
#include "Services/System/UpdateController.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

#ifndef KAVRA_UPDATE_FEED_URL
#define KAVRA_UPDATE_FEED_URL ""
#endif

namespace kavra {

bool isOpenableUpdateLink(const QUrl& link) {
    if (!link.isValid() || link.host().isEmpty()) return false;
    const QString scheme = link.scheme().toLower();
    if (scheme == QStringLiteral("https")) return true;
    if (scheme != QStringLiteral("http")) return false;
    const QString host = link.host().toLower();
    return host == QStringLiteral("localhost") || QHostAddress(host).isLoopback();
}

std::optional<UpdateFeedItem> parseUpdateFeed(const QByteArray& document) {
    QXmlStreamReader xml(document);
    std::optional<UpdateFeedItem> newest;
    bool sawRss = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QStringLiteral("rss")) sawRss = true;
        if (xml.name() != QStringLiteral("item")) continue;
        UpdateFeedItem item;
        QString linkText;
        // Runs until the closing item tag. Reading an element's text also consumes its end tag and
        // skips nested elements, so only direct children of the item are looked at.
        while (!xml.atEnd() && !(xml.isEndElement() && xml.name() == QStringLiteral("item"))) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            const QString name = xml.name().toString();
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            if (name == QStringLiteral("version"))
                item.version = QVersionNumber::fromString(text);
            else if (name == QStringLiteral("title"))
                item.title = text;
            else if (name == QStringLiteral("description"))
                item.notes = text;
            else if (name == QStringLiteral("link"))
                linkText = text;
        }
        // Text that does not start with a number gives a null version, and an item without a
        // version cannot be ranked.
        if (item.version.isNull()) continue;
        item.link = QUrl(linkText, QUrl::StrictMode);
        // Segments compare as numbers, so 1.10 beats 1.9. Among equal versions the first one
        // listed stays.
        if (!newest || item.version > newest->version) newest = std::move(item);
    }
    // Entity expansion is not done by the reader, so a hostile document cannot grow.
    if (xml.hasError() || !sawRss) return std::nullopt;
    return newest;
}

QUrl UpdateController::configuredFeedUrl() {
    const QByteArray fromEnv = qgetenv("KAVRA_UPDATE_FEED_URL");
    // Being set is what decides, not having content: a variable that is set but empty still
    // overrides the build setting and leaves no feed.
    const QString text = qEnvironmentVariableIsSet("KAVRA_UPDATE_FEED_URL") ? QString::fromUtf8(fromEnv)
                                                                            : QStringLiteral(KAVRA_UPDATE_FEED_URL);
    return QUrl(text.trimmed(), QUrl::StrictMode);
}

UpdateController::UpdateController(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    dailyTimer_ = new QTimer(this);
    dailyTimer_->setInterval(automaticCheckIntervalMs);
    connect(dailyTimer_, &QTimer::timeout, this, [this] { checkForUpdates(UpdateCheckOrigin::automatic); });
}

UpdateController::~UpdateController() {
    if (pending_) pending_->abort();
}

bool UpdateController::canCheckForUpdates() const {
    return options_.startUpdater && options_.feedUrl.isValid() && !options_.feedUrl.isEmpty();
}

void UpdateController::setAutomaticallyChecksForUpdates(bool enabled) {
    // The wish is stored even when no check is possible, so the getter reports what was asked for,
    // not whether the timer runs.
    automatic_ = enabled;
    if (enabled && canCheckForUpdates())
        dailyTimer_->start();
    else
        dailyTimer_->stop();
}

void UpdateController::checkForUpdates(UpdateCheckOrigin origin) {
    if (!canCheckForUpdates()) {
        emit checkFinished({.outcome = UpdateCheckResult::Outcome::failed,
                            .message = QString::fromUtf8(QT_TRANSLATE_NOOP("Kavra", "No update feed is configured.")),
                            .messageArguments = {},
                            .item = std::nullopt},
                           origin);
        return;
    }
    if (pending_) {
        // pending_ is cleared before abort() because abort() emits finished at once; finish() then
        // sees a reply that is no longer the pending one and drops it silently.
        QNetworkReply* old = std::exchange(pending_, nullptr);
        old->abort();
        old->deleteLater();
    }
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(options_.feedUrl);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // Gives up when no data moves for 30 seconds.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network_->get(request);
    pending_ = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        // The mark is set before abort(), which leads straight into finish(), where the mark is
        // read. The total is -1 while the size is unknown, so then only the received count can
        // trip the limit.
        if (received > maximumFeedBytes || total > maximumFeedBytes)
            reply->setProperty("kavraOversize", true), reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, origin] { finish(reply, origin); });
}

void UpdateController::finish(QNetworkReply* reply, UpdateCheckOrigin origin) {
    reply->deleteLater();
    if (reply != pending_) return;
    pending_ = nullptr;
    using Outcome = UpdateCheckResult::Outcome;
    auto fail = [&](const char* message, QStringList arguments = {}) {
        emit checkFinished({.outcome = Outcome::failed,
                            .message = QString::fromUtf8(message),
                            .messageArguments = std::move(arguments),
                            .item = std::nullopt},
                           origin);
    };
    // Tested before the network error, since the abort for size also leaves an error on the reply
    // and would otherwise be reported as an unreachable feed.
    if (reply->property("kavraOversize").toBool())
        return fail(QT_TRANSLATE_NOOP("Kavra", "The update feed is too large."));
    if (reply->error() != QNetworkReply::NoError)
        return fail(QT_TRANSLATE_NOOP("Kavra", "Could not reach the update feed: %@"), {reply->errorString()});
    // Asking for one byte over the limit tells a body that just fits from one that is too long:
    // 1048576 bytes pass, 1048577 fail.
    const QByteArray body = reply->read(maximumFeedBytes + 1);
    if (body.size() > maximumFeedBytes) return fail(QT_TRANSLATE_NOOP("Kavra", "The update feed is too large."));
    std::optional<UpdateFeedItem> newest = parseUpdateFeed(body);
    if (!newest) return fail(QT_TRANSLATE_NOOP("Kavra", "The update feed could not be read."));
    // A feed that lists only older releases ends here too: 1.4 in the feed against a running 1.5
    // is up to date.
    if (newest->version <= options_.currentVersion) {
        emit checkFinished({.outcome = Outcome::upToDate,
                            .message = QString::fromUtf8(QT_TRANSLATE_NOOP("Kavra", "Kavra Clipboard is up to date.")),
                            .messageArguments = {},
                            .item = std::move(newest)},
                           origin);
        return;
    }
    // The link matters only once an update is offered, so an unusable link on a release that is
    // not newer does not make the check fail.
    if (!isOpenableUpdateLink(newest->link)) {
        return fail(QT_TRANSLATE_NOOP("Kavra", "The update feed gave a download link that cannot be opened safely."));
    }
    emit checkFinished({.outcome = Outcome::updateAvailable,
                        .message = QString::fromUtf8(QT_TRANSLATE_NOOP("Kavra", "A new version is available.")),
                        .messageArguments = {},
                        .item = std::move(newest)},
                       origin);
}

}  // namespace kavra
