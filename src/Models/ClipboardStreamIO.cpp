#include "Models/ClipboardStreamIO.h"

#include "Models/ClipboardStreamCrypto.h"
#include "Models/ClipboardStreamError.h"

namespace kavra {
namespace {

using Code = ClipboardStreamError::Code;

// One line as an object; a duplicate key or deep nesting is a malformed
// record, anything else Qt's parser refuses its decode error.
QJsonObject parseLine(const QByteArray& line) {
    if (scanJsonKeys(line) != JsonKeyScan::ok) throw ClipboardStreamError(Code::malformedRecord);
    return parseJsonObject(line);
}

}  // namespace

// --- Lines ---

std::optional<QByteArray> ClipboardStreamLineReader::nextLine() {
    for (;;) {
        const qsizetype feed = buffer_.indexOf('\n', offset_ + scanned_);
        if (feed >= 0) {
            QByteArray line(buffer_.constData() + offset_, feed - offset_);
            offset_ = feed + 1;
            scanned_ = 0;
            return line;
        }
        scanned_ = buffer_.size() - offset_;
        if (scanned_ > lineLimit) throw ClipboardStreamError(Code::malformedRecord);
        if (!ended_) {
            // Drop what was returned once per chunk, not once per line.
            if (offset_ > 0) {
                buffer_.remove(0, offset_);
                offset_ = 0;
            }
            const qsizetype before = buffer_.size();
            source_(chunkSize, buffer_);
            if (buffer_.size() > before) continue;
            ended_ = true;
        }
        if (scanned_ == 0) return std::nullopt;
        QByteArray line(buffer_.constData() + offset_, scanned_);
        buffer_.clear();
        offset_ = 0;
        scanned_ = 0;
        return line;
    }
}

bool ClipboardStreamLineReader::isWhitespaceOnlyLine(QByteArrayView line) {
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\r') return false;
    return true;
}

std::optional<QByteArray> ClipboardStreamLineReader::nextNonEmptyLine() {
    while (auto line = nextLine())
        if (!isWhitespaceOnlyLine(*line)) return line;
    return std::nullopt;
}

// --- Header ---

ClipboardStreamHeaderRecord decodeHeaderRecord(const QByteArray& line) {
    const ClipboardStreamHeaderRecord header = ClipboardStreamHeaderRecord::fromJson(parseLine(line));
    if (header.recordType != ClipboardStreamRecordType::header) throw ClipboardStreamError(Code::missingHeader);
    if (header.magic != ClipboardStreamHeaderRecord::streamMagic) throw ClipboardStreamError(Code::unsupportedFormat);
    if (header.version < 2 || header.version > 3) throw ClipboardStreamError::unsupportedVersion(header.version);
    return header;
}

ClipboardStreamHeaderRecord readStreamHeader(ClipboardStreamLineReader& reader) {
    const auto line = reader.nextNonEmptyLine();
    if (!line) throw ClipboardStreamError(Code::missingHeader);
    return decodeHeaderRecord(*line);
}

// --- Clips ---

ClipboardStreamClipReader::ClipboardStreamClipReader(ClipboardStreamLineReader& reader,
                                                     ClipboardStreamHeaderRecord header)
    : reader_(reader), header_(std::move(header)) {}

std::optional<SecureBytes> ClipboardStreamClipReader::deriveFileKey(const ClipboardStreamHeaderRecord& header,
                                                                    const SecureBytes& passwordUtf8,
                                                                    const KeyDerivation& derive) {
    if (!isEncrypted(header.mode)) return std::nullopt;
    if (passwordUtf8.empty()) throw ClipboardStreamError(Code::passwordRequired);
    if (!header.encryption) throw ClipboardStreamError(Code::missingEncryptionMetadata);
    const ClipboardStreamEncryptionMetadata& metadata = *header.encryption;
    if (metadata.kdf != ClipboardStreamEncryptionMetadata::pbkdf2Name ||
        metadata.cipher != ClipboardStreamEncryptionMetadata::aesGcmName)
        throw ClipboardStreamError(Code::invalidEncryptionMetadata);
    const auto salt = decodeStrictBase64(metadata.saltBase64);
    if (!salt) throw ClipboardStreamError(Code::invalidEncryptionMetadata);
    if (derive) return derive(passwordUtf8, *salt, metadata.iterations);
    return ClipboardStreamCrypto::deriveKey(passwordUtf8, *salt, metadata.iterations);
}

std::optional<MigratableClip> ClipboardStreamClipReader::nextClip() {
    if (finished_) return std::nullopt;
    const auto line = reader_.nextNonEmptyLine();
    if (!line) throw ClipboardStreamError(Code::missingTrailer);
    const QJsonObject object = parseLine(*line);
    switch (ClipboardStreamRecordEnvelope::fromJson(object).recordType) {
        case ClipboardStreamRecordType::header: throw ClipboardStreamError(Code::malformedRecord);
        case ClipboardStreamRecordType::trailer: {
            const ClipboardStreamTrailerRecord trailer = ClipboardStreamTrailerRecord::fromJson(object);
            if (trailer.count != count_) throw ClipboardStreamError::trailerCountMismatch(trailer.count, count_);
            if (reader_.nextNonEmptyLine()) throw ClipboardStreamError(Code::malformedRecord);
            finished_ = true;
            return std::nullopt;
        }
        case ClipboardStreamRecordType::clip: break;
    }
    ClipboardStreamClipRecord record = ClipboardStreamClipRecord::fromJson(object);
    if (record.index != count_) throw ClipboardStreamError(Code::malformedRecord);
    MigratableClip clip;
    if (!isEncrypted(header_.mode)) {
        if (!record.clip) throw ClipboardStreamError(Code::malformedRecord);
        clip = std::move(*record.clip);
    } else {
        const auto sealed = record.payload ? decodeStrictBase64(*record.payload) : std::nullopt;
        if (!sealed || !key_) throw ClipboardStreamError(Code::invalidEncryptedPayload);
        const QByteArray plaintext =
            ClipboardStreamCrypto::open(*sealed, *key_, ClipboardStreamCrypto::clipAssociatedData(count_));
        clip = MigratableClip::fromJson(parseLine(plaintext));
    }
    ++count_;
    return clip;
}

// --- Writing ---

ClipboardStreamWriter::ClipboardStreamWriter(LineSink sink, Setup setup)
    : sink_(std::move(sink)), setup_(std::move(setup)) {
    if (setup_.key && !setup_.seal) sealer_ = std::make_unique<Crypto::AesGcmSealer>(*setup_.key);
}

ClipboardStreamWriter::~ClipboardStreamWriter() = default;

void ClipboardStreamWriter::setKey(SecureBytes key) {
    // One cipher context for the whole file: the key is expanded once.
    if (!setup_.seal) sealer_ = std::make_unique<Crypto::AesGcmSealer>(key);
    setup_.key = std::move(key);
}

void ClipboardStreamWriter::writeLine(const QByteArray& compactJson) {
    line_.clear();
    appendStreamLine(line_, compactJson);
    sink_(line_);
    // A line can hold a whole image: keep no such buffer between clips.
    if (line_.capacity() > 1024 * 1024) line_ = QByteArray();
}

void ClipboardStreamWriter::writeHeader() { writeLine(setup_.header.toJson(JsonKeyOrder::sorted)); }

void ClipboardStreamWriter::writeClip(const MigratableClip& clip) {
    if (!isEncrypted(setup_.header.mode)) {
        // Written straight from the clip: a record would copy it.
        JsonObjectWriter writer;
        writer.addRaw(QStringLiteral("clip"), clip.toJson(JsonKeyOrder::sorted));
        writer.addInteger(QStringLiteral("index"), count_);
        writer.addString(QStringLiteral("recordType"), rawValue(ClipboardStreamRecordType::clip));
        writeLine(writer.toJson(JsonKeyOrder::declared));
    } else {
        if (!setup_.key) throw ClipboardStreamError(Code::missingEncryptionMetadata);
        QByteArray plaintext = clip.toJson(JsonKeyOrder::declared);
        const QByteArray aad = ClipboardStreamCrypto::clipAssociatedData(count_);
        const QByteArray sealed = sealer_ ? sealer_->seal(plaintext, aad) : setup_.seal(plaintext, *setup_.key, aad);
        secureWipe(plaintext);
        // The record's fields written straight: its Base64 payload held as a
        // text would be widened, escaped and narrowed again.
        JsonObjectWriter writer;
        writer.addInteger(QStringLiteral("index"), count_);
        writer.addBytes(QStringLiteral("payload"), sealed);
        writer.addString(QStringLiteral("recordType"), rawValue(ClipboardStreamRecordType::clip));
        writeLine(writer.toJson(JsonKeyOrder::sorted));
    }
    ++count_;
}

void ClipboardStreamWriter::writeTrailer() { writeLine(ClipboardStreamTrailerRecord(count_).toJson()); }

}  // namespace kavra
