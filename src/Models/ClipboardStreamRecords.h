#pragma once

// The records of a history export file: one JSON object per line, a header,
// one line per clip and a trailer. Decoders read shapes only (required keys,
// JSON types, integers that fit, enumeration texts) and throw
// RecordDecodeError; the values are checked by the importer. Unknown keys are
// ignored. Plain values; any thread.

#include "Models/ClipModels.h"
#include "Models/JsonCoding.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavra {

enum class ClipboardStreamRecordType { header, clip, trailer };
QString rawValue(ClipboardStreamRecordType type);
std::optional<ClipboardStreamRecordType> clipboardStreamRecordTypeFromRaw(const QString& raw);

// Whether the clips of a file are sealed. Listed encrypted first.
enum class ClipboardExportMode { encrypted, plain };
QString rawValue(ClipboardExportMode mode);
std::optional<ClipboardExportMode> clipboardExportModeFromRaw(const QString& raw);
constexpr bool isEncrypted(ClipboardExportMode mode) { return mode == ClipboardExportMode::encrypted; }

// The text the version fields of both export files carry: the application's
// version, or "unknown" when it has none.
QString exportAppVersion();
// The application's identifier, written into both export files.
QString exportBundleIdentifier();

// The encryption block of an encrypted file's header; all four keys required.
struct ClipboardStreamEncryptionMetadata {
    static inline const QString pbkdf2Name = QStringLiteral("PBKDF2-HMAC-SHA256");
    static inline const QString aesGcmName = QStringLiteral("AES-GCM");

    QString kdf;
    qint64 iterations = 0;
    QString saltBase64;
    QString cipher;

    friend bool operator==(const ClipboardStreamEncryptionMetadata&,
                           const ClipboardStreamEncryptionMetadata&) = default;

    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::sorted) const;
    static ClipboardStreamEncryptionMetadata fromJson(const QJsonObject& object, const QString& path = {});
};

struct ClipboardStreamHeaderRecord {
    static inline const QString streamMagic = QStringLiteral("kavra.clipboard.stream");
    static constexpr qint64 currentVersion = 3;

    ClipboardStreamRecordType recordType = ClipboardStreamRecordType::header;
    QString magic;
    qint64 version = 0;
    ClipboardExportMode mode = ClipboardExportMode::plain;
    qint64 exportedAt = 0;  // ms since 1970 UTC
    QString appVersion;
    std::optional<QString> bundleIdentifier;
    std::optional<ClipboardStreamEncryptionMetadata> encryption;

    friend bool operator==(const ClipboardStreamHeaderRecord&, const ClipboardStreamHeaderRecord&) = default;

    struct Fields {
        ClipboardExportMode mode = ClipboardExportMode::plain;
        std::optional<ClipboardStreamEncryptionMetadata> encryption{};
        qint64 version = currentVersion;
        qint64 exportedAt = 0;
        std::optional<QString> appVersion{};  // none: exportAppVersion()
        std::optional<QString> bundleIdentifier{};
    };
    // recordType header and the stream's magic, with the given values.
    static ClipboardStreamHeaderRecord make(Fields fields);

    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::sorted) const;
    static ClipboardStreamHeaderRecord fromJson(const QJsonObject& object);
};

struct ClipboardStreamClipRecord {
    ClipboardStreamRecordType recordType = ClipboardStreamRecordType::clip;
    qint64 index = 0;
    std::optional<MigratableClip> clip;  // plain files
    std::optional<QString> payload;      // encrypted files: Base64 of the sealed clip

    static ClipboardStreamClipRecord plain(qint64 index, MigratableClip clip);
    // payload = padded standard Base64 of the sealed bytes.
    static ClipboardStreamClipRecord encrypted(qint64 index, const QByteArray& sealed);

    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::sorted) const;
    static ClipboardStreamClipRecord fromJson(const QJsonObject& object);
};

struct ClipboardStreamTrailerRecord {
    ClipboardStreamRecordType recordType = ClipboardStreamRecordType::trailer;
    qint64 count = 0;

    explicit ClipboardStreamTrailerRecord(qint64 count = 0) : count(count) {}

    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::sorted) const;
    static ClipboardStreamTrailerRecord fromJson(const QJsonObject& object);
};

// Only the kind of a line, read before the line is decoded as that kind.
struct ClipboardStreamRecordEnvelope {
    ClipboardStreamRecordType recordType = ClipboardStreamRecordType::header;

    QByteArray toJson(JsonKeyOrder order = JsonKeyOrder::sorted) const;
    static ClipboardStreamRecordEnvelope fromJson(const QJsonObject& object);
};

// The line form of a record's compact JSON: every "/" written as "\/" (a
// byte that appears only inside strings, and never inside a UTF-8 sequence),
// then one LF. Appended to out.
void appendStreamLine(QByteArray& out, const QByteArray& compactJson);

}  // namespace kavra
