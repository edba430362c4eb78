// The header of a history export is read on the GUI thread before the user
// is asked for a password: any bytes must give a checked header or one of the
// reader's errors, and a header that passes must survive a write and re-read.
#include "FuzzSupport.h"
#include "Models/ClipboardStreamError.h"
#include "Models/ClipboardStreamIO.h"

#include <cstdint>
#include <cstdlib>

using namespace kavra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ClipboardStreamLineReader lines(fuzz::chunksOf(input));
    try {
        const ClipboardStreamHeaderRecord header = readStreamHeader(lines);
        if (decodeHeaderRecord(header.toJson()) != header) std::abort();
    } catch (const ClipboardStreamError&) {
    } catch (const RecordDecodeError&) {
    }
    return 0;
}
