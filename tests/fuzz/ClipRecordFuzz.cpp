// Export-file records and stored capture rules come from files other
// installations wrote: any input must either decode or throw
// RecordDecodeError, and whatever decodes must survive a write and re-read.
#include "Models/ClipModels.h"
#include "Models/SensitiveContentHandling.h"

#include <cstdint>
#include <cstdlib>

using namespace kavra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QByteArray written = MigratableClip::fromJson(input).toJson();
        if (MigratableClip::fromJson(written).toJson() != written) std::abort();
        if (MigratableClip::fromJson(MigratableClip::fromJson(written).toJson(JsonKeyOrder::sorted)).toJson() !=
            written)
            std::abort();
    } catch (const RecordDecodeError&) {
    }
    try {
        const QByteArray written = appCapturePolicyRulesToJson(appCapturePolicyRulesFromJson(input));
        if (appCapturePolicyRulesToJson(appCapturePolicyRulesFromJson(written)) != written) std::abort();
    } catch (const RecordDecodeError&) {
    }
    return 0;
}
