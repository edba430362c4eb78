#pragma once

// Writing and reading the lines of a history export file, apart from where
// the clips come from or go: the writer appends lines to a private file, the
// reader pulls checked clips out of a file one at a time. Both hold at most
// one clip (and one line) at a time. One thread at a time each.
//
// Errors thrown: ClipboardStreamError (the format's checks), RecordDecodeError
// (a line that does not decode), CryptoError (a sealed clip that does not
// open), FileTransferError (the file system).

#include "Models/ClipModels.h"
#include "Models/ClipboardStreamRecords.h"
#include "Platform/Crypto.h"
#include "Platform/SecureBytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kavra {

// A failure of the file system, with a message that names its reason.
class FileTransferError : public std::runtime_error {
public:
    explicit FileTransferError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Appends up to `count` bytes to `out` (none at the end of the file); throws
// FileTransferError when the read fails.
using StreamChunkSource = std::function<void(qsizetype count, QByteArray& out)>;

// Lines of a file read in 64 KiB chunks. The buffer keeps a read offset and
// drops the bytes already returned once per chunk, so a file of many short
// lines costs linear time.
class ClipboardStreamLineReader {
public:
    static constexpr qsizetype chunkSize = 64 * 1024;
    static constexpr qsizetype lineLimit = 64 * 1024 * 1024;

    explicit ClipboardStreamLineReader(StreamChunkSource source) : source_(std::move(source)) {}

    // The next line without its LF; a last line without an LF is a line.
    // None at the end. Throws malformedRecord once a line outgrows the limit
    // (tested before each read, so by at most one chunk).
    std::optional<QByteArray> nextLine();
    // The next line that is not only spaces, tabs and CRs.
    std::optional<QByteArray> nextNonEmptyLine();

    static bool isWhitespaceOnlyLine(QByteArrayView line);

private:
    StreamChunkSource source_;
    QByteArray buffer_;
    qsizetype offset_ = 0;   // start of the bytes not returned yet
    qsizetype scanned_ = 0;  // bytes after offset_ known to hold no LF
    bool ended_ = false;
};

// A line decoded as a header and checked: a duplicate key gives
// malformedRecord, a line that does not decode its RecordDecodeError, then
// recordType (missingHeader), magic (unsupportedFormat) and version 2 or 3
// (unsupportedVersion).
ClipboardStreamHeaderRecord decodeHeaderRecord(const QByteArray& line);

// Reads the first non-blank line (missingHeader when there is none) and
// checks it as the header.
ClipboardStreamHeaderRecord readStreamHeader(ClipboardStreamLineReader& reader);

// The whole file after its header, pulled clip by clip.
class ClipboardStreamClipReader {
public:
    // reader must outlive this. header is the file's, already checked.
    ClipboardStreamClipReader(ClipboardStreamLineReader& reader, ClipboardStreamHeaderRecord header);

    // An encrypted file's key, derived from its header and the password:
    // passwordRequired for an empty one, missingEncryptionMetadata,
    // invalidEncryptionMetadata for another kdf or cipher, a salt that is not
    // strict Base64, under 16 bytes, or iterations out of bounds. Nothing
    // for a plain file.
    // derive is ClipboardStreamCrypto::deriveKey but where a test or fuzzer
    // hands in a key it derived once.
    using KeyDerivation =
        std::function<SecureBytes(const SecureBytes& passwordUtf8, const QByteArray& salt, qint64 iterations)>;
    static std::optional<SecureBytes> deriveFileKey(const ClipboardStreamHeaderRecord& header,
                                                    const SecureBytes& passwordUtf8, const KeyDerivation& derive = {});
    // The key the sealed clips open with (encrypted files only).
    void setKey(std::optional<SecureBytes> key) { key_ = std::move(key); }

    // The next clip in the file; none once the trailer was read, its count
    // matched and only blank lines followed. Throws at the first fault.
    // Given moreEvents, a clip whose events take more than
    // largeEventsBytes of its line comes without them, and *moreEvents
    // hands them over a slice at a time (their faults thrown as they are
    // read); otherwise *moreEvents is reset.
    static constexpr qsizetype largeEventsBytes = 1024 * 1024;
    static constexpr qsizetype eventSliceSize = 4096;
    std::optional<MigratableClip> nextClip(std::shared_ptr<MigratableEventSource>* moreEvents = nullptr);
    qint64 clipCount() const { return count_; }

private:
    ClipboardStreamLineReader& reader_;
    ClipboardStreamHeaderRecord header_;
    std::optional<SecureBytes> key_;
    qint64 count_ = 0;
    bool finished_ = false;
};

// Writes the lines of one file. The header and each clip line go out as
// soon as they are made.
class ClipboardStreamWriter {
public:
    // Takes the bytes of each line in turn; throws to stop the writing.
    using LineSink = std::function<void(QByteArrayView line)>;
    // Seals one clip's JSON under the key with the clip's associated data.
    using Sealer = std::function<QByteArray(QByteArrayView plaintext, const SecureBytes& key, QByteArrayView aad)>;

    struct Setup {
        ClipboardStreamHeaderRecord header;
        std::optional<SecureBytes> key{};  // encrypted mode
        Sealer seal{};                     // none: as ClipboardStreamCrypto::seal, through one context
    };
    ClipboardStreamWriter(LineSink sink, Setup setup);
    ~ClipboardStreamWriter();

    // The key of an encrypted file, when it was not in the setup (it may be
    // derived while the header is written); before the first clip.
    void setKey(SecureBytes key);
    void writeHeader();
    // Index = the clips written so far; counted once its line is written.
    // missingEncryptionMetadata when encrypted without a key.
    void writeClip(const MigratableClip& clip);
    void writeTrailer();
    qint64 count() const { return count_; }

private:
    void writeLine(const QByteArray& compactJson);

    LineSink sink_;
    Setup setup_;
    std::unique_ptr<Crypto::AesGcmSealer> sealer_;  // the key's, without a Sealer in the setup
    QByteArray line_;
    qint64 count_ = 0;
};

}  // namespace kavra
