/*
 * Pins the clipboard export format, from single records up to whole files. The first tests check
 * error texts, JSON decoding, key derivation, sealing, key scanning and line splitting one by one;
 * the later ones build complete files, compare them byte for byte with stored copies and read them
 * back. Reading has a fixed order: a line reader supplies lines, the header is taken first, the
 * key is derived from it, and the clip reader then gets all three. Faults arrive as separate
 * exception types for records of the wrong shape, unusable streams and failed decryption, which
 * small helpers turn into values to compare.
 */
#include "Models/ClipboardStreamCrypto.h"
#include "Models/ClipboardStreamError.h"
#include "Models/ClipboardStreamIO.h"
#include "Models/ClipboardStreamRecords.h"
#include "Platform/Crypto.h"
#include "support/ExportFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace kavra;
using Code = ClipboardStreamError::Code;

namespace {

QJsonObject object(const char* json) { return parseJsonObject(QByteArray(json)); }

// Gives the code of a stream error, or nullopt when the body returns normally. Another kind of
// exception is not caught here and so fails the test instead of passing for success.
template <typename F>
std::optional<Code> streamErrorOf(F&& body) {
    try {
        body();
    } catch (const ClipboardStreamError& error) {
        return error.code();
    }
    return std::nullopt;
}

// True for a shape error in a record and nothing else: a ClipboardStreamError passes through, so
// the two kinds of fault cannot be confused.
template <typename F>
bool decodeFails(F&& body) {
    try {
        body();
    } catch (const RecordDecodeError&) {
        return true;
    }
    return false;
}

SecureBytes password(const char* text) { return SecureBytes::fromByteArray(QByteArray(text)); }

// Lines of `text` fed in chunks of `chunk` bytes.
std::vector<QByteArray> linesOf(const QByteArray& text, qsizetype chunk) {
    qsizetype at = 0;
    ClipboardStreamLineReader reader([&](qsizetype count, QByteArray& out) {
        // A read may return less than was asked for without being the end. The end shows as a read
        // that appends nothing: once at equals the size, take is 0.
        const qsizetype take = std::min({count, chunk, text.size() - at});
        out.append(text.constData() + at, take);
        at += take;
    });
    std::vector<QByteArray> lines;
    while (auto line = reader.nextNonEmptyLine()) lines.push_back(*line);
    return lines;
}

}  // namespace

TEST(ClipboardStreamError, MessagesAreTheFixedEnglishTexts) {
    // Version and counts are printed as given, even when negative, since a damaged file can hold
    // such numbers. For a count mismatch the expected number comes first and the number found
    // second.
    const std::pair<ClipboardStreamError, const char*> cases[] = {
        {ClipboardStreamError::unsupportedVersion(1), "Unsupported export version 1."},
        {ClipboardStreamError::unsupportedVersion(-7), "Unsupported export version -7."},
        {ClipboardStreamError::trailerCountMismatch(3, 2), "Export item count mismatch (expected 3, got 2)."},
        {ClipboardStreamError::trailerCountMismatch(-1, 0), "Export item count mismatch (expected -1, got 0)."},
        {ClipboardStreamError(Code::unsupportedFormat), "Unsupported export format."},
        {ClipboardStreamError(Code::malformedRecord), "Export file is malformed."},
        {ClipboardStreamError(Code::missingHeader), "Export file is missing header."},
        {ClipboardStreamError(Code::missingTrailer), "Export file is truncated (missing trailer)."},
        {ClipboardStreamError(Code::passwordRequired), "Password is required for encrypted export/import."},
        {ClipboardStreamError(Code::missingEncryptionMetadata), "Encrypted export is missing encryption metadata."},
        {ClipboardStreamError(Code::invalidEncryptionMetadata), "Encrypted export metadata is invalid."},
        {ClipboardStreamError(Code::invalidEncryptedPayload), "Encrypted export payload is invalid."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.message(), QString::fromUtf8(text));
        // what() must carry the same text as message(), as UTF-8, so a handler that knows just
        // std::exception reports the same words.
        EXPECT_STREQ(error.what(), text);
    }
}

TEST(ClipboardStreamRecords, DecodersCheckShapesOnly) {
    // A foreign magic, another version and the record type of a clip all decode here. Whether the
    // values make sense for a header is for the user of the record to check, not for fromJson.
    const char* header =
        R"({"appVersion":"1.0","exportedAt":5,"magic":"other","mode":"plain","recordType":"clip","version":4})";
    const auto decoded = ClipboardStreamHeaderRecord::fromJson(object(header));
    EXPECT_EQ(decoded.magic, "other");
    EXPECT_EQ(decoded.version, 4);
    EXPECT_EQ(decoded.recordType, ClipboardStreamRecordType::clip);
    EXPECT_FALSE(decoded.bundleIdentifier);
    EXPECT_FALSE(decoded.encryption);
    // An explicit null for an optional field reads the same as leaving the field out.
    EXPECT_FALSE(ClipboardStreamHeaderRecord::fromJson(
                     object(R"({"appVersion":"1","bundleIdentifier":null,"exportedAt":5,"magic":"m","mode":"plain",)"
                            R"("recordType":"header","version":3})"))
                     .bundleIdentifier);

    // Each text breaks the header's shape in its own way: a required field missing, an unknown
    // mode or record type, a fraction or a string where an integer is due, a number as the bundle,
    // encryption without its salt, and two records of other kinds. An optional field may be
    // absent, but when present it must have the right type.
    const char* failing[] = {
        R"({"exportedAt":5,"magic":"m","mode":"plain","recordType":"header","version":3})",
        R"({"appVersion":"1","exportedAt":5,"magic":"m","mode":"Encrypted","recordType":"header","version":3})",
        R"({"appVersion":"1","exportedAt":5,"magic":"m","mode":"plain","recordType":"footer","version":3})",
        R"({"appVersion":"1","exportedAt":5.5,"magic":"m","mode":"plain","recordType":"header","version":3})",
        R"({"appVersion":"1","exportedAt":5,"magic":"m","mode":"plain","recordType":"header","version":"3"})",
        R"({"appVersion":"1","bundleIdentifier":7,"exportedAt":5,"magic":"m","mode":"plain","recordType":"header","version":3})",
        R"({"appVersion":"1","encryption":{"cipher":"AES-GCM","iterations":1,"kdf":"k"},"exportedAt":5,"magic":"m","mode":"plain","recordType":"header","version":3})",
        R"({"count":2,"recordType":"trailer"})",
        R"({"index":0,"recordType":"clip"})",
    };
    for (const char* json : failing)
        EXPECT_TRUE(decodeFails([&] { ClipboardStreamHeaderRecord::fromJson(object(json)); })) << json;

    // The decoder does not choose between clip and payload and does not check the index or the
    // record type. Code that uses the record must handle both being set, neither being set, and a
    // negative index.
    const auto both = ClipboardStreamClipRecord::fromJson(
        object(R"({"clip":{"kind":0},"index":-1,"payload":"AAAA","recordType":"trailer"})"));
    EXPECT_TRUE(both.clip && both.payload);
    EXPECT_EQ(both.index, -1);
    const auto neither = ClipboardStreamClipRecord::fromJson(object(R"({"index":0,"recordType":"clip"})"));
    EXPECT_FALSE(neither.clip || neither.payload);
    // A clip that is present is decoded together with its record, so an empty object fails here,
    // while the one with a kind above was accepted.
    EXPECT_TRUE(decodeFails(
        [] { ClipboardStreamClipRecord::fromJson(object(R"({"clip":{},"index":0,"recordType":"clip"})")); }));
    // A negative count decodes as well; comparing it with the number of clips read is a separate
    // step.
    EXPECT_EQ(ClipboardStreamTrailerRecord::fromJson(object(R"({"count":-3,"recordType":"trailer"})")).count, -3);

    for (const auto type :
         {ClipboardStreamRecordType::header, ClipboardStreamRecordType::clip, ClipboardStreamRecordType::trailer}) {
        const QByteArray line = ClipboardStreamRecordEnvelope{type}.toJson();
        EXPECT_EQ(ClipboardStreamRecordEnvelope::fromJson(parseJsonObject(line)).recordType, type);
    }
    // Record types are matched with their case, as the raw values of the enums are.
    EXPECT_TRUE(decodeFails([] { ClipboardStreamRecordEnvelope::fromJson(object(R"({"recordType":"Clip"})")); }));
}

TEST(ClipboardStreamRecords, LinesAreCompactSortedAndEscapeSlashes) {
    // Keys come out in sorted order whatever the order of the fields, and unset optional fields
    // are left out instead of written as null. The comparison of whole files further down depends
    // on this output being repeatable.
    const auto plain = ClipboardStreamHeaderRecord::make(
        {.mode = ClipboardExportMode::plain, .exportedAt = 7, .appVersion = QStringLiteral("2.0")});
    EXPECT_EQ(plain.toJson(), R"({"appVersion":"2.0","exportedAt":7,"magic":"kavra.clipboard.stream","mode":"plain",)"
                              R"("recordType":"header","version":3})");
    // Sorting also holds inside the nested object: the metadata is given with its kdf first, yet
    // cipher is written first.
    const auto encrypted = ClipboardStreamHeaderRecord::make(
        {.mode = ClipboardExportMode::encrypted,
         .encryption = ClipboardStreamEncryptionMetadata{"PBKDF2-HMAC-SHA256", 600000, "c2FsdA==", "AES-GCM"},
         .exportedAt = 7,
         .appVersion = QStringLiteral("2.0"),
         .bundleIdentifier = QStringLiteral("app.kavra.ClipboardManager")});
    EXPECT_EQ(encrypted.toJson(),
              R"({"appVersion":"2.0","bundleIdentifier":"app.kavra.ClipboardManager","encryption":{"cipher":"AES-GCM",)"
              R"("iterations":600000,"kdf":"PBKDF2-HMAC-SHA256","saltBase64":"c2FsdA=="},"exportedAt":7,)"
              R"("magic":"kavra.clipboard.stream","mode":"encrypted","recordType":"header","version":3})");

    // Sealed bytes whose Base64 holds "/" ("\xff\xff\xff" is "////").
    const auto record = ClipboardStreamClipRecord::encrypted(4, QByteArray("\xff\xff\xff", 3));
    QByteArray line;
    // toJson returns the record without a line end; appendStreamLine adds the "\n" that separates
    // records in the file.
    appendStreamLine(line, record.toJson());
    EXPECT_EQ(line, R"({"index":4,"payload":"\/\/\/\/","recordType":"clip"})"
                    "\n");
    // The line is parsed with its newline still attached, and parsing undoes the escapes, so four
    // plain slashes come back.
    EXPECT_EQ(ClipboardStreamClipRecord::fromJson(parseJsonObject(line)).payload, QStringLiteral("////"));
}

TEST(ClipboardStreamCrypto, DeriveKeyBounds) {
    const QByteArray salt16(16, 's');
    struct Case {
        QByteArray salt;
        qint64 iterations;
        bool accepted;
    };
    // Values on both sides of each limit: a salt needs at least 16 bytes, and iterations run from
    // 100000 to 2000000 with both ends allowed. The count of -100000 would pass a check of its
    // magnitude alone.
    const Case cases[] = {
        {QByteArray(15, 's'), 100000, false},
        {salt16, 99999, false},
        {salt16, 100000, true},
        {salt16, 2000000, true},
        {salt16, 2000001, false},
        {salt16, -100000, false},
    };
    for (const Case& c : cases) {
        const auto error =
            streamErrorOf([&] { ClipboardStreamCrypto::deriveKey(password("pw"), c.salt, c.iterations); });
        // Both a short salt and a bad count are reported as invalid metadata. An accepted case
        // must end without a stream error, hence nullopt.
        EXPECT_EQ(error, c.accepted ? std::nullopt : std::optional(Code::invalidEncryptionMetadata)) << c.iterations;
    }
    // The same password, salt and count must give the same key again, or a written file could not
    // be reopened, and another salt must give another key. The 32 bytes are the key size of
    // AES-256. An empty password is accepted at this level, so a caller that wants one must ask
    // for it itself.
    const SecureBytes key = ClipboardStreamCrypto::deriveKey(password("pw"), salt16, 100000);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(ClipboardStreamCrypto::deriveKey(password("pw"), salt16, 100000), key);
    EXPECT_FALSE(ClipboardStreamCrypto::deriveKey(password("pw"), QByteArray(16, 't'), 100000) == key);
    EXPECT_EQ(ClipboardStreamCrypto::deriveKey(password(""), salt16, 100000).size(), 32u);
}

TEST(ClipboardStreamCrypto, SealAndOpenBindTheIndex) {
    const SecureBytes key = SecureBytes::fromByteArray(QByteArray(32, 'k'));
    const QByteArray clip = R"({"kind":0,"text":"a"})";
    // Sealing the same clip twice must give different bytes, because AES-GCM needs a fresh nonce
    // for each message under one key. Both results still open to the same clip.
    const QByteArray first = ClipboardStreamCrypto::seal(clip, key, ClipboardStreamCrypto::clipAssociatedData(0));
    const QByteArray second = ClipboardStreamCrypto::seal(clip, key, ClipboardStreamCrypto::clipAssociatedData(0));
    EXPECT_NE(first, second);
    EXPECT_EQ(ClipboardStreamCrypto::open(first, key, ClipboardStreamCrypto::clipAssociatedData(0)), clip);
    EXPECT_EQ(ClipboardStreamCrypto::open(second, key, ClipboardStreamCrypto::clipAssociatedData(0)), clip);

    // Gives the code of a failed open, or nullopt when the box opens, and checks along the way
    // that the error carries some text.
    const auto openError = [&](const QByteArray& box, qint64 index) -> std::optional<CryptoError::Code> {
        try {
            ClipboardStreamCrypto::open(box, key, ClipboardStreamCrypto::clipAssociatedData(index));
        } catch (const CryptoError& error) {
            EXPECT_NE(QByteArray(error.what()), QByteArray());
            return error.code();
        }
        return std::nullopt;
    };
    // The index is part of the authenticated data, so a box sealed for clip 0 does not open as
    // clip 1. Clips that were reordered within a file are noticed this way.
    EXPECT_EQ(openError(first, 1), CryptoError::Code::authenticationFailure);
    // A box holds a 12-byte nonce and a 16-byte tag besides the data, so 27 bytes is one too few
    // and is refused for its size, not for a wrong tag.
    EXPECT_EQ(openError(QByteArray(27, 'x'), 0), CryptoError::Code::incorrectParameterSize);
    // With no data the box is nonce and tag alone, 12 + 0 + 16 = 28 bytes, which is the shortest
    // that can open.
    const QByteArray empty = ClipboardStreamCrypto::seal({}, key, ClipboardStreamCrypto::clipAssociatedData(0));
    ASSERT_EQ(empty.size(), 28);
    EXPECT_EQ(openError(empty, 0), std::nullopt);
    EXPECT_EQ(ClipboardStreamCrypto::open(empty, key, ClipboardStreamCrypto::clipAssociatedData(0)), QByteArray());
}

// The associated-data label is part of the file format: this answer must
// never change, or files written earlier stop opening.
TEST(ClipboardStreamCrypto, KnownAnswer) {
    const SecureBytes key =
        ClipboardStreamCrypto::deriveKey(password("correct horse"), QByteArray("0123456789abcdef"), 100000);
    // The nonce is given by hand because seal picks a new one on each call, and then no fixed
    // answer could be compared.
    const QByteArray box = Crypto::sealAesGcmWithNonce(key, QByteArray("nonce-12byte"), QByteArray(R"({"kind":0})"),
                                                       ClipboardStreamCrypto::clipAssociatedData(41));
    EXPECT_EQ(ClipboardStreamCrypto::clipAssociatedData(41), QByteArray("kvclp41"));
    EXPECT_EQ(box.toBase64(), QByteArray("bm9uY2UtMTJieXRlrRyGWoBSIP+o2/OfdBohbk9OsG4+cDtisl4="));
    // The label is spelled out here instead of computed, so opening is held to the fixed text too.
    EXPECT_EQ(ClipboardStreamCrypto::open(box, key, "kvclp41"), QByteArray(R"({"kind":0})"));
}

TEST(JsonKeyScan, FindsDuplicatesAtEveryDepth) {
    const std::pair<const char*, JsonKeyScan> cases[] = {
        {R"({"a":1,"b":2})", JsonKeyScan::ok},
        {R"({"a":1,"a":2})", JsonKeyScan::duplicateKey},
        {R"({"a":1,"\u0061":2})", JsonKeyScan::duplicateKey},
        {R"({"\ud83d\ude00":1,"😀":2})", JsonKeyScan::duplicateKey},
        {R"({"x":{"a":1,"b":{"c":[{"d":1,"d":2}]}}})", JsonKeyScan::duplicateKey},
        {R"({"x":{"a":1},"y":{"a":1}})", JsonKeyScan::ok},
        {R"({"a":"a","b":["a","a"]})", JsonKeyScan::ok},
        {R"({"a\"b":1,"a\\":2,"a":3})", JsonKeyScan::ok},
        {R"({"a":1,)", JsonKeyScan::ok},
        {R"({"a)", JsonKeyScan::invalid},
    };
    for (const auto& [json, expected] : cases) EXPECT_EQ(scanJsonKeys(QByteArray(json)), expected) << json;
    // Very deep nesting must end in an answer, not in an exhausted stack. The next line shows that
    // 512 levels are still accepted, so the limit lies somewhere between the two.
    EXPECT_EQ(scanJsonKeys(QByteArray(100000, '[')), JsonKeyScan::tooDeep);
    EXPECT_EQ(scanJsonKeys(QByteArray(512, '[') + QByteArray(512, ']')), JsonKeyScan::ok);
}

TEST(ClipboardStreamLineReader, SplitsLinesAcrossChunks) {
    // Split at "\n" this gives six lines, three of them empty or blank. The line of spaces, tab
    // and "\r" counts as blank, while a "\r" after text stays part of its line, and the last line
    // needs no "\n". Small chunks put the cuts inside lines and between "\r" and "\n".
    const QByteArray text = "a\n\n  \t\r\nbc\r\n\nlast";
    for (const qsizetype chunk : {1, 2, 3, 64 * 1024}) {
        const auto lines = linesOf(text, chunk);
        ASSERT_EQ(lines.size(), 3u) << chunk;
        EXPECT_EQ(lines[0], "a");
        EXPECT_EQ(lines[1], "bc\r");
        EXPECT_EQ(lines[2], "last");
    }
    EXPECT_TRUE(linesOf("", 5).empty());
    // An empty line counts as whitespace only, since it holds nothing else.
    EXPECT_TRUE(ClipboardStreamLineReader::isWhitespaceOnlyLine(""));
    EXPECT_FALSE(ClipboardStreamLineReader::isWhitespaceOnlyLine(" x"));
}

TEST(ClipboardStreamLineReader, RefusesALineBeyondTheLimit) {
    const qsizetype limit = ClipboardStreamLineReader::lineLimit;
    // A source that hands out one long line without allocating it up front.
    qsizetype produced = 0;
    // Longer than the limit by more than a whole chunk and without a newline, so a reader taking
    // one chunk at a time can notice the excess before the source runs out.
    const qsizetype length = limit + ClipboardStreamLineReader::chunkSize + 1;
    ClipboardStreamLineReader reader([&](qsizetype count, QByteArray& out) {
        const qsizetype take = std::min(count, length - produced);
        out.append(QByteArray(take, 'x'));
        produced += take;
    });
    EXPECT_EQ(streamErrorOf([&] { reader.nextLine(); }), Code::malformedRecord);
    EXPECT_LE(produced, limit + 2 * ClipboardStreamLineReader::chunkSize);
}

namespace {

// Holds what is awkward to write as JSON: slashes, quotes, a line break, a tab, text beyond ASCII
// and bytes that are not UTF-8. Ids and times are fixed to keep the output repeatable. A change to
// any value here changes the stored files that contain this clip.
MigratableClip goldenTextClip() {
    MigratableClip clip;
    clip.kind = ClipKind::textOnly;
    clip.text = QStringLiteral("see https://example.org/a/b — «ünïcode» 日本語 \"q\"\n\ttab");
    clip.appBundle = QStringLiteral("org.mozilla.firefox");
    clip.appName = QStringLiteral("Firefox");
    MigratableEvent copy;
    copy.id = QStringLiteral("4F1C2A3B-0000-4000-8000-000000000001");
    copy.type = ClipEventType::copy;
    copy.time = 1767225600123;
    copy.appBundle = QStringLiteral("org.mozilla.firefox");
    copy.appName = QStringLiteral("Firefox");
    copy.appIconData = QByteArray("\x89PNG\xff\xfe", 6);
    copy.windowTitle = QStringLiteral("Docs / Example");
    // This event leaves its id, app and window fields at their defaults, so the files cover a
    // sparse event next to a full one.
    MigratableEvent paste;
    paste.type = ClipEventType::paste;
    paste.time = 1767225601000;
    clip.events = {copy, paste};
    // The explicit length in the second entry is needed because its data starts with a zero byte;
    // without it, QByteArray would stop there and be empty.
    clip.richTypes = {{0, QStringLiteral("text/html"), QByteArray("<b>a</b>")},
                      {1, QStringLiteral("public.rtf"), QByteArray("\x00\x01\xff", 3)}};
    return clip;
}

// The sparse counterpart of the text clip: no text, app or events, just an image and the sensitive
// flag.
MigratableClip goldenImageClip() {
    MigratableClip clip;
    clip.kind = ClipKind::imageOnly;
    clip.isSensitive = true;
    clip.imageData = QByteArray("\xff\xd8\xff\xe0 image", 10);
    return clip;
}

QByteArray golden(const char* name) {
    QFile file(QStringLiteral(KAVRA_FIXTURES_DIR "/export/") + QLatin1String(name));
    // A file that cannot be opened gives a text with its name, so the comparison fails and says
    // which copy is absent.
    if (!file.open(QIODevice::ReadOnly)) return "missing " + QByteArray(name);
    return file.readAll();
}

}  // namespace

TEST(ClipboardStreamWriter, FilesEqualTheirGoldenCopies) {
    const QList<MigratableClip> clips{goldenTextClip(), goldenImageClip()};
    struct Case {
        const char* file;
        QList<MigratableClip> clips;
        test::ExportFileSpec spec;
    };
    // The encrypted file can equal its stored copy only if salt and nonces repeat from run to run,
    // so the export helper has to supply fixed ones.
    test::ExportFileSpec encrypted;
    encrypted.mode = ClipboardExportMode::encrypted;
    test::ExportFileSpec withoutBundle;
    withoutBundle.bundleIdentifier = std::nullopt;
    const Case cases[] = {
        {"plain.kavra", clips, {}},
        {"encrypted.kavra", clips, encrypted},
        {"plain-without-bundle.kavra", clips, withoutBundle},
        {"empty.kavra", {}, {}},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = test::exportFileBytes(c.clips, c.spec);
        // With this variable set, the stored copy is replaced before it is compared, so the run
        // accepts whatever was just written. Set it only after an intended change of format, and
        // look at the difference in the fixtures.
        if (qEnvironmentVariableIsSet("KAVRA_WRITE_GOLDEN"))
            test::writeFile(QStringLiteral(KAVRA_FIXTURES_DIR "/export/") + QLatin1String(c.file), bytes);
        EXPECT_EQ(bytes, golden(c.file)) << c.file;
    }
}

namespace {

// The clips of a file, each with its events as the reader hands them over,
// whole or sliced; the number of clips that came sliced.
std::pair<QList<MigratableClip>, int> readClips(const QByteArray& file, bool slices) {
    qsizetype at = 0;
    ClipboardStreamLineReader lines([&](qsizetype count, QByteArray& out) {
        const qsizetype take = std::min(count, file.size() - at);
        out.append(file.constData() + at, take);
        at += take;
    });
    // The header has to be taken from the line reader first, which leaves the clips as the next
    // lines for the reader below.
    ClipboardStreamHeaderRecord header = readStreamHeader(lines);
    // Must come before the header is moved away. The key is optional, so plain and encrypted files
    // take the same path.
    std::optional<SecureBytes> key = ClipboardStreamClipReader::deriveFileKey(header, password("correct horse"));
    ClipboardStreamClipReader reader(lines, std::move(header));
    reader.setKey(std::move(key));
    QList<MigratableClip> clips;
    int sliced = 0;
    std::shared_ptr<MigratableEventSource> more;
    // A null pointer asks for whole clips. Otherwise nextClip sets more for a clip that comes in
    // slices and must clear it for one that does not, or the image clip after a long one would
    // count as sliced too.
    while (std::optional<MigratableClip> clip = reader.nextClip(slices ? &more : nullptr)) {
        if (more) {
            ++sliced;
            QList<MigratableEvent> slice;
            // The source is drained before the next clip is requested, and each slice is appended,
            // so the events end up in file order.
            while (more->next(slice)) {
                EXPECT_LE(slice.size(), ClipboardStreamClipReader::eventSliceSize);
                clip->events.append(slice);
            }
        }
        clips.append(std::move(*clip));
    }
    return {clips, sliced};
}

}  // namespace

TEST(ClipboardStreamClipReader, AClipWithVeryManyEventsComesInSlicesThatReadAsTheWholeClip) {
    MigratableClip many = goldenTextClip();
    many.events.clear();
    // Quotes, backslashes, commas and brackets sit inside the strings, so code that looks for the
    // end of an event must tell text from structure.
    for (int i = 0; i < 12000; ++i) {
        MigratableEvent event;
        event.id = QStringLiteral("event-%1").arg(i);
        event.type = i % 3 == 0 ? ClipEventType::paste : ClipEventType::copy;
        event.time = 1000 + i;
        event.appBundle = QStringLiteral("org.example.\"quoted\\\\app\"");
        event.windowTitle = QStringLiteral("[a title, with {brackets}] %1").arg(i);
        many.events.append(event);
    }
    test::ExportFileSpec encrypted;
    encrypted.mode = ClipboardExportMode::encrypted;
    for (const test::ExportFileSpec& spec : {test::ExportFileSpec{}, encrypted}) {
        // The long clip stands between two short ones, so the test also shows that reading goes on
        // at the right place after the slices.
        const QByteArray file = test::exportFileBytes({goldenTextClip(), many, goldenImageClip()}, spec);
        const auto [whole, none] = readClips(file, false);
        const auto [sliced, count] = readClips(file, true);
        EXPECT_EQ(none, 0);
        // Only the long clip may come sliced; the short ones arrive whole even when slices are
        // allowed.
        EXPECT_EQ(count, 1);
        ASSERT_EQ(sliced.size(), 3);
        for (qsizetype i = 0; i < 3; ++i) EXPECT_EQ(sliced[i].toJson(), whole[i].toJson()) << i;
    }

    // A fault among the sliced events is found as its slice is read, named as the whole decode names it.
    const QByteArray file = test::exportFileBytes({many});
    const auto brokenAt = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray broken = file;
        broken.replace(from, to);
        return broken;
    };
    // Turns each outcome into one text: the key path for a shape error, "stream" with its code for
    // a stream error, and "none" when the file reads through.
    const auto faultOf = [](const QByteArray& broken) -> QString {
        try {
            readClips(broken, true);
        } catch (const RecordDecodeError& error) {
            return error.keyPath();
        } catch (const ClipboardStreamError& error) {
            return QStringLiteral("stream %1").arg(int(error.code()));
        }
        return QStringLiteral("none");
    };
    // Times are 1000 + i, so 11999 belongs to event 10999. The path must give the index within the
    // whole clip, not within the slice.
    EXPECT_EQ(faultOf(brokenAt("\"time\":11999", "\"time\":\"late\"")), "events[10999].time");
    // Only the last event's title is followed by "}]", so this puts a stray comma before the end
    // of the list. That breaks the JSON itself and not one field, so it is a stream error without
    // a key path.
    EXPECT_EQ(faultOf(brokenAt(" 11999\"}]", " 11999\"},]")),
              QStringLiteral("stream %1").arg(int(ClipboardStreamError::Code::malformedRecord)));
}
