// A history export comes back from anywhere: whatever the bytes, reading
// them either yields clips that survive a write and re-read, or throws one
// of the reader's errors. Sealed lines are opened with a key derived once,
// for the password and salt of the seed corpus, so that no input pays for a
// key derivation.
#include "FuzzSupport.h"
#include "Models/ClipboardStreamCrypto.h"
#include "Models/ClipboardStreamError.h"
#include "Models/ClipboardStreamIO.h"
#include "Platform/Crypto.h"

#include <cstdint>
#include <cstdlib>

using namespace kavra;

namespace {

const SecureBytes& corpusKey() {
    static const SecureBytes key = ClipboardStreamCrypto::deriveKey(SecureBytes::fromByteArray("correct horse"),
                                                                    QByteArray("0123456789abcdef"), 100000);
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ClipboardStreamLineReader lines(fuzz::chunksOf(input));
    try {
        ClipboardStreamHeaderRecord header = readStreamHeader(lines);
        auto key = ClipboardStreamClipReader::deriveFileKey(
            header, SecureBytes::fromByteArray("correct horse"),
            [](const SecureBytes&, const QByteArray&, qint64 iterations) {
                if (iterations < ClipboardStreamCrypto::minimumIterations ||
                    iterations > ClipboardStreamCrypto::maximumIterations)
                    throw ClipboardStreamError(ClipboardStreamError::Code::invalidEncryptionMetadata);
                return corpusKey();
            });
        ClipboardStreamClipReader clips(lines, std::move(header));
        clips.setKey(std::move(key));
        qint64 read = 0;
        while (const auto clip = clips.nextClip()) {
            const QByteArray written = clip->toJson(JsonKeyOrder::sorted);
            if (MigratableClip::fromJson(written).toJson(JsonKeyOrder::sorted) != written) std::abort();
            ++read;
        }
        if (read != clips.clipCount()) std::abort();
    } catch (const ClipboardStreamError&) {
    } catch (const RecordDecodeError&) {
    } catch (const CryptoError&) {
    }
    return 0;
}
