/*
 * Reads and writes a clip history as lines of JSON: a header, clip lines numbered from 0, and a
 * trailer with their count. When reading, chunks are cut into lines, the first is checked as the
 * header, and the rest become clips until the trailer confirms the count. Writing must go header,
 * clips, trailer, because the reader accepts no other order. In an encrypted file each clip is
 * sealed with associated data made from its position, so the key must be set before the first
 * clip. A large events array is cut out as text and parsed in slices.
 */
#include "Models/ClipboardStreamIO.h"

#include "Models/ClipboardStreamCrypto.h"
#include "Models/ClipboardStreamError.h"

#include <QJsonArray>

#include <utility>

namespace kavra {
namespace {

using Code = ClipboardStreamError::Code;

// One line as an object; a duplicate key or deep nesting is a malformed
// record, anything else Qt's parser refuses its decode error.
QJsonObject parseLine(const QByteArray& line) {
    // Scanned before parsing, because a parsed QJsonObject holds one value per key and can no
    // longer show that a key came twice.
    if (scanJsonKeys(line) != JsonKeyScan::ok) throw ClipboardStreamError(Code::malformedRecord);
    return parseJsonObject(line);
}

// A small structural reader of one JSON text, enough to find a member's
// value and the elements of an array without decoding them. Anything it does
// not understand it leaves to the full parser.
bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Gives json.size() when only space is left, so callers test the bound before they read the byte.
qsizetype skipJsonSpace(QByteArrayView json, qsizetype at) {
    while (at < json.size() && isJsonSpace(json[at])) ++at;
    return at;
}

// After the closing quote of the string whose opening quote is at `at`; -1 when it does not end.
qsizetype jsonStringEnd(QByteArrayView json, qsizetype at) {
    // A backslash skips the byte after it, so an escaped quote does not end the string: in "a\"b"
    // the quote at 3 is passed over, the one at 5 ends it and the result is 6.
    for (++at; at < json.size(); ++at) {
        if (json[at] == '\\')
            ++at;
        else if (json[at] == '"')
            return at + 1;
    }
    return -1;
}

// After the value that starts at `at`; -1 when it does not end.
qsizetype jsonValueEnd(QByteArrayView json, qsizetype at) {
    if (at >= json.size()) return -1;
    if (json[at] == '"') return jsonStringEnd(json, at);
    if (json[at] == '{' || json[at] == '[') {
        // One depth serves both bracket kinds, so a mismatched pair still counts as closed;
        // telling them apart is left to the full parser. For {"a":[1]} the depth goes 1, 2, 1, 0.
        qsizetype depth = 0;
        for (; at < json.size(); ++at) {
            const char c = json[at];
            if (c == '"') {
                at = jsonStringEnd(json, at);
                if (at < 0) return -1;
                // jsonStringEnd is already past the closing quote and the loop adds one more;
                // without the step back, the bracket in ["a"] would be skipped.
                --at;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return at + 1;
            }
        }
        return -1;
    }
    // A number or literal runs to the next space, comma or closing bracket. An empty run means
    // that no value stands here, as in {"a":,}, and gives -1.
    const qsizetype start = at;
    while (at < json.size() && !isJsonSpace(json[at]) && json[at] != ',' && json[at] != '}' && json[at] != ']') ++at;
    return at > start ? at : -1;
}

// Half-open byte offsets into the text they were found in; they mean nothing in a text that was
// cut or rebuilt since.
struct JsonSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The value of `key` in the object that starts at `at` (its key written
// without escapes).
std::optional<JsonSpan> jsonMemberValue(QByteArrayView json, qsizetype at, QByteArrayView key) {
    at = skipJsonSpace(json, at);
    if (at >= json.size() || json[at] != '{') return std::nullopt;
    at = skipJsonSpace(json, at + 1);
    for (;;) {
        // An empty object ends here, since its closing brace is not a quote, and so does a comma
        // with no member after it.
        if (at >= json.size() || json[at] != '"') return std::nullopt;
        const qsizetype nameEnd = jsonStringEnd(json, at);
        if (nameEnd < 0) return std::nullopt;
        // Takes off both quotes: for "clip" opening at 1, nameEnd is 7 and the length 7 - 1 - 2 =
        // 4.
        const QByteArrayView name = json.sliced(at + 1, nameEnd - at - 2);
        at = skipJsonSpace(json, nameEnd);
        if (at >= json.size() || json[at] != ':') return std::nullopt;
        const qsizetype valueBegin = skipJsonSpace(json, at + 1);
        const qsizetype valueEnd = jsonValueEnd(json, valueBegin);
        if (valueEnd < 0) return std::nullopt;
        // The first match wins and the rest of the object is not looked at; nextClip has refused
        // duplicate keys before it calls this.
        if (name == key) return JsonSpan{valueBegin, valueEnd};
        at = skipJsonSpace(json, valueEnd);
        if (at >= json.size() || json[at] != ',') return std::nullopt;
        at = skipJsonSpace(json, at + 1);
    }
}

// The elements of a clip's "events" array, read from the clip's JSON text
// a slice at a time.
class JsonEventSlices final : public MigratableEventSource {
public:
    // The span includes both brackets: for 10 to 20, reading starts at 11 and end_ is 19, the
    // closing bracket itself.
    JsonEventSlices(QByteArray json, JsonSpan array, qsizetype sliceSize)
        : json_(std::move(json)), at_(array.begin + 1), end_(array.end - 1), sliceSize_(sliceSize) {}

    // Copies the text of up to sliceSize_ elements into a small array of its own and parses only
    // that. False with an empty slice means the end, also at the first call for an empty array and
    // at each call after the last slice.
    bool next(QList<MigratableEvent>& slice) override {
        slice.clear();
        QByteArray elements("[");
        qsizetype count = 0;
        const QByteArrayView json(json_);
        while (!ended_ && count < sliceSize_) {
            at_ = skipJsonSpace(json, at_);
            // "]" closes the array only where no element is due: not after a comma.
            if (at_ >= end_ && first_) {
                ended_ = true;
                break;
            }
            // After a comma at_ may already stand on the closing bracket; the -1 then makes [1,] a
            // malformed record.
            const qsizetype elementEnd = at_ < end_ ? jsonValueEnd(json, at_) : -1;
            if (elementEnd < 0 || elementEnd > end_) throw ClipboardStreamError(Code::malformedRecord);
            if (count > 0) elements += ',';
            elements += json.sliced(at_, elementEnd - at_);
            ++count;
            first_ = false;
            at_ = skipJsonSpace(json, elementEnd);
            if (at_ >= end_) {
                ended_ = true;
            } else if (json[at_] == ',') {
                ++at_;
            } else {
                throw ClipboardStreamError(Code::malformedRecord);
            }
        }
        if (ended_) {
            // The local view json points into these bytes and must not be used from here on;
            // elements holds its own copy.
            json_ = QByteArray();  // the slices are all read
        }
        if (count == 0) return false;
        elements += ']';
        const QJsonArray array = parseJsonArray(elements);
        // Guards against the scanner and the parser reading the text differently, which would also
        // shift index_ for later slices.
        if (array.size() != count) throw ClipboardStreamError(Code::malformedRecord);
        slice.reserve(count);
        // index_ runs on over the slices, so with 4096 elements in each the second slice starts at
        // 4096, the element's place in the whole array.
        for (const QJsonValue& element : array) slice.append(MigratableEvent::fromJsonElement(element, index_++));
        return true;
    }
    // The whole text taken over stays held, with the parts already read, until the last slice is
    // cut; then this is 0.
    qsizetype heldBytes() const override { return json_.size(); }

private:
    QByteArray json_;
    qsizetype at_;
    qsizetype end_;  // the array's closing bracket
    qsizetype sliceSize_;
    qsizetype index_ = 0;
    // No element was read yet, so a closing bracket may come at once.
    bool first_ = true;
    bool ended_ = false;
};

// A clip's JSON (the object at clipAt) with its "events" array left out
// when that array is large, and the array's slices; json unchanged and no
// slices otherwise.
std::shared_ptr<MigratableEventSource> takeLargeEvents(QByteArray& json, qsizetype clipAt) {
    const std::optional<JsonSpan> events = jsonMemberValue(json, clipAt, "events");
    // The size counts the brackets too, and an array of exactly largeEventsBytes stays in the
    // clip. Reading the byte at begin is within bounds because a found value has at least one
    // byte.
    if (!events || json[events->begin] != '[' ||
        events->end - events->begin <= ClipboardStreamClipReader::largeEventsBytes)
        return nullptr;
    QByteArray rest;
    // The 2 is for the empty array that takes the place of the cut one, so the clip still has an
    // "events" member when it is decoded.
    rest.reserve(json.size() - (events->end - events->begin) + 2);
    rest.append(QByteArrayView(json).first(events->begin));
    rest.append("[]");
    rest.append(QByteArrayView(json).sliced(events->end));
    // The slices get the original text, because the offsets in events belong to it; the caller's
    // json becomes the shortened one.
    auto slices =
        std::make_shared<JsonEventSlices>(std::exchange(json, std::move(rest)), *events,
                                          ClipboardStreamClipReader::eventSliceSize);
    return slices;
}

}  // namespace

// --- Lines ---

std::optional<QByteArray> ClipboardStreamLineReader::nextLine() {
    for (;;) {
        // Starts after the bytes already searched, so a line that spans many chunks is not
        // searched from its start again after each read.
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
                // scanned_ counts from offset_, so it stays right when the front of the buffer
                // goes.
                buffer_.remove(0, offset_);
                offset_ = 0;
            }
            const qsizetype before = buffer_.size();
            source_(chunkSize, buffer_);
            // Growth of the buffer is the only sign of more data: a read that adds nothing ends
            // the file, and the source is not called again.
            if (buffer_.size() > before) continue;
            ended_ = true;
        }
        // Nothing left after the last LF is no line: "a\n" gives "a" and then none, while "a\nb"
        // gives "a" and "b".
        if (scanned_ == 0) return std::nullopt;
        QByteArray line(buffer_.constData() + offset_, scanned_);
        buffer_.clear();
        offset_ = 0;
        scanned_ = 0;
        return line;
    }
}

// An empty line counts as blank. The CR is in the list because nextLine takes off only the LF, so
// a blank line ending in CRLF arrives as one CR.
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
    // fromJson takes each known record type, so the type is tested here. The order of the tests
    // picks the error: another magic gives unsupportedFormat whatever the version is.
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
    // Tested before the metadata, so an empty password is reported even when the encryption block
    // is missing too.
    if (passwordUtf8.empty()) throw ClipboardStreamError(Code::passwordRequired);
    if (!header.encryption) throw ClipboardStreamError(Code::missingEncryptionMetadata);
    const ClipboardStreamEncryptionMetadata& metadata = *header.encryption;
    // Tested before the salt and iterations are used, since they are parameters of this one
    // derivation.
    if (metadata.kdf != ClipboardStreamEncryptionMetadata::pbkdf2Name ||
        metadata.cipher != ClipboardStreamEncryptionMetadata::aesGcmName)
        throw ClipboardStreamError(Code::invalidEncryptionMetadata);
    const auto salt = decodeStrictBase64(metadata.saltBase64);
    if (!salt) throw ClipboardStreamError(Code::invalidEncryptionMetadata);
    if (derive) return derive(passwordUtf8, *salt, metadata.iterations);
    return ClipboardStreamCrypto::deriveKey(passwordUtf8, *salt, metadata.iterations);
}

// Works out the record type first, then decodes the line as that record. For an encrypted file
// setKey must come before the first call.
std::optional<MigratableClip> ClipboardStreamClipReader::nextClip(std::shared_ptr<MigratableEventSource>* moreEvents) {
    // Drops the slices of the clip before, so the caller cannot take them for this clip's.
    if (moreEvents) moreEvents->reset();
    if (finished_) return std::nullopt;
    auto line = reader_.nextNonEmptyLine();
    // The lines ran out before a trailer, as in a file that was cut short.
    if (!line) throw ClipboardStreamError(Code::missingTrailer);
    // Checked whole before anything is left out of it.
    if (moreEvents && scanJsonKeys(*line) != JsonKeyScan::ok) throw ClipboardStreamError(Code::malformedRecord);
    // In an encrypted file the line holds only the sealed payload, so there the events are taken
    // out after opening.
    if (moreEvents && !isEncrypted(header_.mode)) {
        if (const std::optional<JsonSpan> clip = jsonMemberValue(*line, 0, "clip"))
            *moreEvents = takeLargeEvents(*line, clip->begin);
    }
    const QJsonObject object = parseLine(*line);
    switch (ClipboardStreamRecordEnvelope::fromJson(object).recordType) {
        case ClipboardStreamRecordType::header: throw ClipboardStreamError(Code::malformedRecord);
        case ClipboardStreamRecordType::trailer: {
            const ClipboardStreamTrailerRecord trailer = ClipboardStreamTrailerRecord::fromJson(object);
            // With a trailer count of 5 after 4 clips, the error carries expected 5 and actual 4.
            if (trailer.count != count_) throw ClipboardStreamError::trailerCountMismatch(trailer.count, count_);
            if (reader_.nextNonEmptyLine()) throw ClipboardStreamError(Code::malformedRecord);
            // Set only after the rest proved blank; later calls then return none without reading.
            finished_ = true;
            return std::nullopt;
        }
        case ClipboardStreamRecordType::clip: break;
    }
    ClipboardStreamClipRecord record = ClipboardStreamClipRecord::fromJson(object);
    // Indexes must run 0, 1, 2 without a gap, so a lost, repeated or reordered clip line is
    // refused.
    if (record.index != count_) throw ClipboardStreamError(Code::malformedRecord);
    MigratableClip clip;
    if (!isEncrypted(header_.mode)) {
        if (!record.clip) throw ClipboardStreamError(Code::malformedRecord);
        clip = std::move(*record.clip);
    } else {
        const auto sealed = record.payload ? decodeStrictBase64(*record.payload) : std::nullopt;
        if (!sealed || !key_) throw ClipboardStreamError(Code::invalidEncryptedPayload);
        // writeClip makes the associated data from its own count in the same way, and AES-GCM
        // opens only with the bytes used for sealing.
        QByteArray plaintext =
            ClipboardStreamCrypto::open(*sealed, *key_, ClipboardStreamCrypto::clipAssociatedData(count_));
        if (moreEvents) {
            // The scan of the line saw the payload only as one Base64 string, so the opened text
            // needs its own.
            if (scanJsonKeys(plaintext) != JsonKeyScan::ok) throw ClipboardStreamError(Code::malformedRecord);
            *moreEvents = takeLargeEvents(plaintext, 0);
        }
        clip = MigratableClip::fromJson(parseLine(plaintext));
    }
    // Comes last, so a clip that fails to decode is not counted.
    ++count_;
    return clip;
}

// --- Writing ---

ClipboardStreamWriter::ClipboardStreamWriter(LineSink sink, Setup setup)
    : sink_(std::move(sink)), setup_(std::move(setup)) {
    // With a key, either sealer_ or setup_.seal is there; setKey keeps the same rule, and
    // writeClip relies on it.
    if (setup_.key && !setup_.seal) sealer_ = std::make_unique<Crypto::AesGcmSealer>(*setup_.key);
}

ClipboardStreamWriter::~ClipboardStreamWriter() = default;

void ClipboardStreamWriter::setKey(SecureBytes key) {
    // One cipher context for the whole file: the key is expanded once.
    if (!setup_.seal) sealer_ = std::make_unique<Crypto::AesGcmSealer>(key);
    // Moved only after the sealer was built from it, as the move may leave key empty.
    setup_.key = std::move(key);
}

// The sink sees line_ itself, which the next line overwrites, so a sink that needs the bytes later
// must copy them.
void ClipboardStreamWriter::writeLine(const QByteArray& compactJson) {
    line_.clear();
    appendStreamLine(line_, compactJson);
    sink_(line_);
    // A line can hold a whole image: keep no such buffer between clips.
    if (line_.capacity() > 1024 * 1024) line_ = QByteArray();
}

// Needs no key, but an encrypted file's header must already hold the salt and iterations, since
// the reader derives the key from them.
void ClipboardStreamWriter::writeHeader() { writeLine(setup_.header.toJson(JsonKeyOrder::sorted)); }

void ClipboardStreamWriter::writeClip(const MigratableClip& clip) {
    if (!isEncrypted(setup_.header.mode)) {
        // Written straight from the clip: a record would copy it.
        JsonObjectWriter writer;
        // The keys are added in alphabetical order, so the declared order below already gives a
        // sorted line.
        writer.addRaw(QStringLiteral("clip"), clip.toJson(JsonKeyOrder::sorted));
        writer.addInteger(QStringLiteral("index"), count_);
        writer.addString(QStringLiteral("recordType"), rawValue(ClipboardStreamRecordType::clip));
        writeLine(writer.toJson(JsonKeyOrder::declared));
    } else {
        if (!setup_.key) throw ClipboardStreamError(Code::missingEncryptionMetadata);
        QByteArray plaintext = clip.toJson(JsonKeyOrder::declared);
        const QByteArray aad = ClipboardStreamCrypto::clipAssociatedData(count_);
        const QByteArray sealed = sealer_ ? sealer_->seal(plaintext, aad) : setup_.seal(plaintext, *setup_.key, aad);
        // The plaintext is not needed once sealed holds the result.
        secureWipe(plaintext);
        // The record's fields written straight: its Base64 payload held as a
        // text would be widened, escaped and narrowed again.
        JsonObjectWriter writer;
        writer.addInteger(QStringLiteral("index"), count_);
        writer.addBytes(QStringLiteral("payload"), sealed);
        writer.addString(QStringLiteral("recordType"), rawValue(ClipboardStreamRecordType::clip));
        writeLine(writer.toJson(JsonKeyOrder::sorted));
    }
    // Reached only when the sink did not throw, so the trailer does not count a clip whose line
    // failed.
    ++count_;
}

// Must be the last line, as the reader refuses anything but blank lines after it. An export
// without clips gets count 0, which the reader accepts.
void ClipboardStreamWriter::writeTrailer() { writeLine(ClipboardStreamTrailerRecord(count_).toJson()); }

}  // namespace kavra
