// A settings file comes back from anywhere: any bytes either decode to a
// payload whose interpretation stays within the applier's bounds, or give
// a SettingsExportError. A decoded payload survives a write and re-read.
#include "Models/SettingsExport.h"

#include <cstdint>
#include <cstdlib>

using namespace kavra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const SettingsExportPayload payload = decodeSettingsExportFile(input);
        const QStringList sounds{QStringLiteral("Pop"), QStringLiteral("Glass")};
        const ImportedSettings settings = ImportedSettings::interpret(payload.settings, sounds);
        if (settings.idleTimeoutMinutes < 1 || settings.idleTimeoutMinutes > 240) std::abort();
        if (!(settings.sidebarPreferredWidth >= 360 && settings.sidebarPreferredWidth <= 1024)) std::abort();
        if (!(settings.sidebarEdgePadding >= 0) || !sounds.contains(settings.copySoundName)) std::abort();
        for (const AppCapturePolicyRule& rule : settings.appCapturePolicies)
            if (rule.bundleId.isEmpty() || rule.bundleId != rule.bundleId.trimmed()) std::abort();
        if (decodeSettingsExportFile(payload.toFileBytes()) != payload) std::abort();
    } catch (const SettingsExportError&) {
    }
    return 0;
}
