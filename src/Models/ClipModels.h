#pragma once

// The records and list vocabulary every layer exchanges about the history.
// Enumerations keep their stored raw values; parsing is exact and
// case-sensitive and gives std::nullopt for anything unlisted. Records are
// plain values: safe to copy between threads, not to share mutably.

#include "Models/JsonCoding.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>

namespace kavra {

enum class ClipKind : std::int64_t { textOnly = 0, imageOnly = 1, textAndImage = 2 };
std::optional<ClipKind> clipKindFromRaw(std::int64_t raw);
inline std::int64_t rawValue(ClipKind kind) { return static_cast<std::int64_t>(kind); }

enum class ClipEventType : std::int32_t { copy = 0, paste = 1 };
std::optional<ClipEventType> clipEventTypeFromRaw(std::int64_t raw);
inline std::int32_t rawValue(ClipEventType type) { return static_cast<std::int32_t>(type); }
inline constexpr std::array<ClipEventType, 2> allClipEventTypes{ClipEventType::copy, ClipEventType::paste};

enum class ClipSortMode { lastCopy, lastPaste, lastActivity };
std::optional<ClipSortMode> clipSortModeFromRaw(const QString& raw);
QString rawValue(ClipSortMode mode);
inline constexpr std::array<ClipSortMode, 3> allClipSortModes{ClipSortMode::lastCopy, ClipSortMode::lastPaste,
                                                              ClipSortMode::lastActivity};

enum class ClipFilterMode { all, text, images };
std::optional<ClipFilterMode> clipFilterModeFromRaw(const QString& raw);
QString rawValue(ClipFilterMode mode);
inline constexpr std::array<ClipFilterMode, 3> allClipFilterModes{ClipFilterMode::all, ClipFilterMode::text,
                                                                  ClipFilterMode::images};

enum class SearchExperienceMode { rich, plain };
std::optional<SearchExperienceMode> searchExperienceModeFromRaw(const QString& raw);
QString rawValue(SearchExperienceMode mode);
inline constexpr std::array<SearchExperienceMode, 2> allSearchExperienceModes{SearchExperienceMode::rich,
                                                                              SearchExperienceMode::plain};

// One application offered by the "@app" filter and the capture-rule picker.
struct SearchAppSuggestion {
    QString appName;
    // Absent when the store knows only a name; absent differs from any text.
    std::optional<QString> appBundle;

    friend bool operator==(const SearchAppSuggestion&, const SearchAppSuggestion&) = default;
};
size_t qHash(const SearchAppSuggestion& suggestion, size_t seed = 0) noexcept;

// One line of a clip's activity log: a copy or paste event of one content.
struct ClipActivityLogItem {
    qint64 id = 0;  // the event id; the item's identity
    ClipEventType type = ClipEventType::copy;
    qint64 time = 0;  // ms since 1970 UTC
    std::optional<QString> appName;
    std::optional<QString> windowTitle;
};

// One row of any history, search, context or paste list. Brace-initialise all
// fields in declaration order (duplicateCount may be left out: it defaults to
// 1). The row's identity is `id`; it has no value equality. Only imagePreview,
// isFullyHydrated and duplicateCount change after construction.
struct ClipListItem {
    qint64 id = 0;         // the event shown by the row
    qint64 contentId = 0;  // its de-duplicated content
    ClipEventType eventType = ClipEventType::copy;
    qint64 eventTime = 0;
    std::optional<qint64> lastCopiedAt;  // absent when never copied
    std::optional<qint64> lastPastedAt;  // absent when never pasted
    qint64 lastActivityAt = 0;
    std::optional<QString> appBundle;
    std::optional<QString> appName;
    std::optional<QByteArray> appIconData;  // PNG, when the builder was asked for it
    QString displayTitle;
    std::optional<QString> displaySubtitle;
    std::optional<QString> textContent;  // full text when read with it, else the preview text
    std::optional<QString> ocrText;
    bool isFile = false;
    bool isDirectory = false;             // looked up for fully hydrated rows only
    std::optional<QUrl> fileURL;          // the single file reference
    std::optional<QList<QUrl>> fileURLs;  // two or more file references, in order
    // How many paths a clip of two or more files holds: all of them, also
    // when a light row's fileURLs are those of its preview only. 0 otherwise.
    qsizetype fileCount = 0;
    bool hasImage = false;
    std::optional<QUrl> imageURL;
    std::optional<QUrl> imageThumbnailURL;
    // A decoded image held in memory only (the GUI layer stores a QImage; the
    // core never links Qt Gui). Null when absent; the store leaves it null.
    QVariant imagePreview;
    bool isSensitive = false;
    bool isFullyHydrated = false;
    int duplicateCount = 1;  // list rows this row stands for

    // Whether the file preview should offer a video player: a single file that
    // is not a folder and whose MIME type is or inherits video/*, or, failing
    // that, whose extension (any case) is mp4, mov, m4v, avi, mkv or webm.
    // Reads the file's type from disk; call off the main thread for slow volumes.
    bool isVideoFile() const;

    // The cost of this item in the event-details cache: 1024, plus twice the
    // UTF-8 size of title, subtitle, text and recognized text, plus the icon's
    // size and the UTF-8 size of every file path. At least 1.
    qint64 estimatedCacheCost() const;
};

// Export, import and migration records: one stored content with everything
// needed to recreate it in another store. Their JSON form is a file format
// read by other installations: keys are case-sensitive, unknown keys are
// ignored, and every fromJson throws RecordDecodeError (naming the key) for a
// value of the wrong shape, so that an import can stop before writing anything.

// One extra pasteboard representation of a clip.
struct MigratableRichType {
    // The pasteboard item that carried it. JSON that does not fit a signed
    // 32-bit integer is refused rather than wrapped, which could let one
    // representation replace another.
    int itemIndex = 0;
    QString typeId;
    QByteArray data;

    friend bool operator==(const MigratableRichType&, const MigratableRichType&) = default;

    // {"itemIndex","typeId","data"}, all required.
    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::declared) const;
    static MigratableRichType fromJson(const QJsonObject& object);
};
size_t qHash(const MigratableRichType& richType, size_t seed = 0) noexcept;

// One copy or paste event of a clip.
struct MigratableEvent {
    std::optional<QString> id;  // external id, by which an import recognises events it holds
    ClipEventType type = ClipEventType::copy;
    qint64 time = 0;  // ms since 1970 UTC
    std::optional<QString> appBundle;
    std::optional<QString> appName;
    std::optional<QByteArray> appIconData;  // PNG
    std::optional<QString> windowTitle;

    // Keys "id", "type", "time", "appBundle", "appName", "appIconData",
    // "windowTitle"; absent values are omitted. "type" and "time" are required.
    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::declared) const;
    static MigratableEvent fromJson(const QJsonObject& object);
    // The element `index` of a clip's "events", errors naming it as such.
    static MigratableEvent fromJsonElement(const QJsonValue& element, qsizetype index);
};

// Events of one clip handed over a slice at a time: a clip with very many
// events decoded whole costs many times its JSON in memory.
class MigratableEventSource {
public:
    virtual ~MigratableEventSource() = default;
    // Replaces `slice` with the next events, in order; false (and an empty
    // slice) once there are none left. Throws RecordDecodeError or
    // ClipboardStreamError as decoding the clip whole would.
    virtual bool next(QList<MigratableEvent>& slice) = 0;
    // About the memory the source holds.
    virtual qsizetype heldBytes() const = 0;
};

// One stored content with its events (oldest first) and extra representations.
struct MigratableClip {
    ClipKind kind = ClipKind::textOnly;
    std::optional<QString> text;
    bool isFile = false;
    bool isSensitive = false;
    // The application of the oldest event; used only when `events` is empty.
    std::optional<QString> appBundle;
    std::optional<QString> appName;
    std::optional<QByteArray> imageData;
    QList<MigratableEvent> events;
    QList<MigratableRichType> richTypes;

    // Writes "kind", "text" if present, "isFile", "isSensitive", "appBundle",
    // "appName" and "imageData" if present, "events", "richTypes" (empty lists
    // as []). Compact, no line breaks.
    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::declared) const;

    // "kind" is required; a missing key or null gives none, false or an empty
    // list, but a present value of the wrong type is an error.
    static MigratableClip fromJson(const QByteArray& json);
    static MigratableClip fromJson(const QJsonObject& object);
};

}  // namespace kavra
