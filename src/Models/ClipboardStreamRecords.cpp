/*
 * Turns the records of the stream into JSON objects and back, and gives a finished record its form
 * as a line. A reader decodes the envelope first to learn the record type, then decodes the same
 * object again as that record. Decoding here tests that fields are present, have the right type
 * and use known names; whether the values fit together, such as version, mode, index and count, is
 * judged by the code that reads the stream. The names written here are the file format, so
 * changing one makes existing exports unreadable.
 */
#include "Models/ClipboardStreamRecords.h"

#include <QCoreApplication>

namespace kavra {
namespace {

// Shared by the writers and readers of all records, so the tag that tells them apart cannot differ
// between them.
const QString kRecordType = QStringLiteral("recordType");

ClipboardStreamRecordType readRecordType(const JsonObjectReader& reader) {
    const QString raw = reader.requiredString(kRecordType);
    const auto type = clipboardStreamRecordTypeFromRaw(raw);
    // fail must not return: type is empty here, and reading *type below would be undefined.
    if (!type) reader.fail(kRecordType, QStringLiteral("\"%1\" is not a record type").arg(raw));
    return *type;
}

}  // namespace

// These words stand in the file. The switch has no default, so a compiler can warn when a new type
// is not handled.
QString rawValue(ClipboardStreamRecordType type) {
    switch (type) {
        case ClipboardStreamRecordType::header: return QStringLiteral("header");
        case ClipboardStreamRecordType::clip: return QStringLiteral("clip");
        case ClipboardStreamRecordType::trailer: return QStringLiteral("trailer");
    }
    return {};
}

// Searches through rawValue, so each name is spelled in one place. A new type must also join this
// list, or it could be written but not read back. The match is exact: "Header" gives none.
std::optional<ClipboardStreamRecordType> clipboardStreamRecordTypeFromRaw(const QString& raw) {
    for (const auto type :
         {ClipboardStreamRecordType::header, ClipboardStreamRecordType::clip, ClipboardStreamRecordType::trailer})
        if (raw == rawValue(type)) return type;
    return std::nullopt;
}

QString rawValue(ClipboardExportMode mode) {
    return mode == ClipboardExportMode::encrypted ? QStringLiteral("encrypted") : QStringLiteral("plain");
}

// Goes through rawValue like the record types, so a new mode needs its own name there: rawValue
// calls anything but encrypted "plain".
std::optional<ClipboardExportMode> clipboardExportModeFromRaw(const QString& raw) {
    for (const auto mode : {ClipboardExportMode::encrypted, ClipboardExportMode::plain})
        if (raw == rawValue(mode)) return mode;
    return std::nullopt;
}

QString exportAppVersion() {
    const QString version = QCoreApplication::applicationVersion();
    // An application that has set no version is written as "unknown" instead of a blank.
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

QString exportBundleIdentifier() { return QStringLiteral("app.kavra.ClipboardManager"); }

// --- Encryption block ---

QByteArray ClipboardStreamEncryptionMetadata::toJson(JsonKeyOrder order) const {
    // The reader needs the iterations and salt to derive the same key from the password again, so
    // they must be the ones the writer's key was made with.
    JsonObjectWriter writer;
    writer.addString(QStringLiteral("kdf"), kdf);
    writer.addInteger(QStringLiteral("iterations"), iterations);
    writer.addString(QStringLiteral("saltBase64"), saltBase64);
    writer.addString(QStringLiteral("cipher"), cipher);
    return writer.toJson(order);
}

// path is the place of this block within the header, handed to the reader along with the object.
ClipboardStreamEncryptionMetadata ClipboardStreamEncryptionMetadata::fromJson(const QJsonObject& object,
                                                                              const QString& path) {
    const JsonObjectReader reader(object, path);
    ClipboardStreamEncryptionMetadata metadata;
    // Any text passes for kdf, cipher and salt; deriveFileKey compares the names and decodes the
    // salt.
    metadata.kdf = reader.requiredString(QStringLiteral("kdf"));
    metadata.iterations = reader.requiredInteger(QStringLiteral("iterations"));
    metadata.saltBase64 = reader.requiredString(QStringLiteral("saltBase64"));
    metadata.cipher = reader.requiredString(QStringLiteral("cipher"));
    return metadata;
}

// --- Header ---

ClipboardStreamHeaderRecord ClipboardStreamHeaderRecord::make(Fields fields) {
    // Sets the type and magic itself, so a caller cannot make a header that decodeHeaderRecord
    // refuses for them. The version is taken as given, though that function accepts only 2 and 3.
    ClipboardStreamHeaderRecord header;
    header.recordType = ClipboardStreamRecordType::header;
    header.magic = streamMagic;
    header.version = fields.version;
    header.mode = fields.mode;
    header.exportedAt = fields.exportedAt;
    header.appVersion = fields.appVersion.value_or(exportAppVersion());
    // Unlike appVersion, this gets no fallback here: what the caller passed is what is written.
    header.bundleIdentifier = std::move(fields.bundleIdentifier);
    header.encryption = std::move(fields.encryption);
    return header;
}

QByteArray ClipboardStreamHeaderRecord::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addString(kRecordType, rawValue(recordType));
    writer.addString(QStringLiteral("magic"), magic);
    writer.addInteger(QStringLiteral("version"), version);
    writer.addString(QStringLiteral("mode"), rawValue(mode));
    writer.addInteger(QStringLiteral("exportedAt"), exportedAt);
    writer.addString(QStringLiteral("appVersion"), appVersion);
    writer.addString(QStringLiteral("bundleIdentifier"), bundleIdentifier);
    // Added as finished JSON, so the block must be given the same order itself; the outer writer
    // gets it only as raw text. A header without the block leaves the key out.
    if (encryption) writer.addRaw(QStringLiteral("encryption"), encryption->toJson(order));
    return writer.toJson(order);
}

// Magic and version are only read here; decodeHeaderRecord decides whether they are supported.
ClipboardStreamHeaderRecord ClipboardStreamHeaderRecord::fromJson(const QJsonObject& object) {
    const JsonObjectReader reader(object);
    ClipboardStreamHeaderRecord header;
    header.recordType = readRecordType(reader);
    header.magic = reader.requiredString(QStringLiteral("magic"));
    header.version = reader.requiredInteger(QStringLiteral("version"));
    const QString modeKey = QStringLiteral("mode");
    const QString rawMode = reader.requiredString(modeKey);
    const auto mode = clipboardExportModeFromRaw(rawMode);
    // As in readRecordType, fail must not return, since mode is empty and is read on the next
    // line.
    if (!mode) reader.fail(modeKey, QStringLiteral("\"%1\" is not an export mode").arg(rawMode));
    header.mode = *mode;
    header.exportedAt = reader.requiredInteger(QStringLiteral("exportedAt"));
    header.appVersion = reader.requiredString(QStringLiteral("appVersion"));
    header.bundleIdentifier = reader.optionalString(QStringLiteral("bundleIdentifier"));
    const QString encryptionKey = QStringLiteral("encryption");
    // A missing block is no error here even when the mode is encrypted; deriveFileKey then throws
    // missingEncryptionMetadata.
    if (const auto encryption = reader.optionalObject(encryptionKey))
        header.encryption = ClipboardStreamEncryptionMetadata::fromJson(*encryption, reader.keyPath(encryptionKey));
    return header;
}

// --- Clip line ---

ClipboardStreamClipRecord ClipboardStreamClipRecord::plain(qint64 index, MigratableClip clip) {
    // Sets clip and leaves payload unset; encrypted does the reverse. The reader picks the one to
    // use by the header's mode.
    ClipboardStreamClipRecord record;
    record.index = index;
    record.clip = std::move(clip);
    return record;
}

ClipboardStreamClipRecord ClipboardStreamClipRecord::encrypted(qint64 index, const QByteArray& sealed) {
    ClipboardStreamClipRecord record;
    record.index = index;
    // Base64 is plain ASCII, so Latin-1 loses nothing. The text is a third longer than the bytes:
    // 30 bytes give 40 characters.
    record.payload = QString::fromLatin1(sealed.toBase64(QByteArray::Base64Encoding));
    return record;
}

QByteArray ClipboardStreamClipRecord::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addString(kRecordType, rawValue(recordType));
    writer.addInteger(QStringLiteral("index"), index);
    // clip's own JSON goes in as raw text, in the order asked for the record.
    if (clip) writer.addRaw(QStringLiteral("clip"), clip->toJson(order));
    writer.addString(QStringLiteral("payload"), payload);
    return writer.toJson(order);
}

ClipboardStreamClipRecord ClipboardStreamClipRecord::fromJson(const QJsonObject& object) {
    const JsonObjectReader reader(object);
    ClipboardStreamClipRecord record;
    record.recordType = readRecordType(reader);
    record.index = reader.requiredInteger(QStringLiteral("index"));
    const QString clipKey = QStringLiteral("clip");
    // Neither clip nor payload has to be there at this point: nextClip knows the mode and refuses
    // a record without the one it needs.
    if (const auto clip = reader.optionalObject(clipKey)) record.clip = MigratableClip::fromJson(*clip);
    record.payload = reader.optionalString(QStringLiteral("payload"));
    return record;
}

// --- Trailer and envelope ---

QByteArray ClipboardStreamTrailerRecord::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addString(kRecordType, rawValue(recordType));
    writer.addInteger(QStringLiteral("count"), count);
    return writer.toJson(order);
}

ClipboardStreamTrailerRecord ClipboardStreamTrailerRecord::fromJson(const QJsonObject& object) {
    const JsonObjectReader reader(object);
    ClipboardStreamTrailerRecord trailer;
    trailer.recordType = readRecordType(reader);
    // Read as it stands; nextClip compares it with the number of clips it has returned.
    trailer.count = reader.requiredInteger(QStringLiteral("count"));
    return trailer;
}

QByteArray ClipboardStreamRecordEnvelope::toJson(JsonKeyOrder order) const {
    JsonObjectWriter writer;
    writer.addString(kRecordType, rawValue(recordType));
    return writer.toJson(order);
}

// Looks at recordType alone and ignores other members, so it works on a header, clip or trailer
// line alike.
ClipboardStreamRecordEnvelope ClipboardStreamRecordEnvelope::fromJson(const QJsonObject& object) {
    return ClipboardStreamRecordEnvelope{readRecordType(JsonObjectReader(object))};
}

// Writes each slash as \/, which JSON decodes to the same character. In JSON a slash can stand
// only within a string, so replacing them all is valid. The slashes in compactJson must not be
// escaped yet: \/ would become \\/, which decodes to a backslash and a slash.
void appendStreamLine(QByteArray& out, const QByteArray& compactJson) {
    // The exact size needed: one more byte for each slash and one for the LF. "a/b/c" with its
    // quotes has 7 bytes, so 7 + 2 + 1 = 10.
    out.reserve(out.size() + compactJson.size() + compactJson.count('/') + 1);
    qsizetype from = 0;
    for (qsizetype slash = compactJson.indexOf('/'); slash >= 0; slash = compactJson.indexOf('/', from)) {
        out.append(compactJson.constData() + from, slash - from);
        out.append("\\/", 2);
        // Continues after the slash, which was just written in its escaped form.
        from = slash + 1;
    }
    // The rest after the last slash, or the whole text when it has none.
    out.append(compactJson.constData() + from, compactJson.size() - from);
    // The LF is what ends a record for the line reader, so compactJson must hold none itself;
    // within JSON strings a line break is always escaped.
    out.append('\n');
}

}  // namespace kavra
