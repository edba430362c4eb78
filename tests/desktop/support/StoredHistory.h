#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavra::test {

// One event of a history as its file holds it, with its content's columns.
struct StoredEvent {
    qint64 eventId = 0;
    qint64 contentId = 0;
    int type = 0;     // 0 copy, 1 paste
    qint64 time = 0;  // ms since 1970
    QString appBundle{};
    QString appName{};
    int kind = 0;  // 0 text, 1 image, 2 text and image
    QByteArray text{};
    bool hasFiles = false;
    bool isSensitive = false;
    QString imagePath{};
    QString thumbPath{};
    QStringList richTypes{};  // in item and type order
};

// Reads the history file of a running application, opened read-only (SQLite
// shares the write-ahead log with the writer, so nothing of the app's is
// disturbed) for each call. Plain histories only: sealed columns read as
// they are stored.
class StoredHistory {
public:
    explicit StoredHistory(QString databasePath) : path_(std::move(databasePath)) {}

    // Every event, oldest first; none when the file cannot be read.
    std::optional<QList<StoredEvent>> events() const;
    // The events after `eventId`, oldest first.
    std::optional<QList<StoredEvent>> eventsAfter(qint64 eventId) const;
    // The newest event's id; 0 when there is none or the file cannot be read.
    qint64 lastEventId() const;
    // The copy events' texts, oldest first (empty on failure).
    QList<QByteArray> copiedTexts() const;
    // The newest copy event whose text is `text`, if any.
    std::optional<StoredEvent> lastCopyOf(const QByteArray& text) const;
    // The rich representation `typeId` of a content, if stored.
    std::optional<QByteArray> richType(qint64 contentId, const QString& typeId) const;
    // Whether SQLite finds the file sound ("PRAGMA quick_check").
    bool isIntact() const;
    // The contents whose full-text rows hold `phrase` (lower case).
    QList<qint64> contentsIndexedWith(const QByteArray& phrase) const;

private:
    QString path_;
};

}  // namespace kavra::test
