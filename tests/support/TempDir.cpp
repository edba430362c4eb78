/*
 * Switches the process-wide standard preferences file for as long as a ScratchDefaults object
 * lives.
 */
#include "support/TempDir.h"

#include "Platform/UserDefaults.h"

namespace kavra::test {

ScratchDefaults::ScratchDefaults() { UserDefaults::setStandardFile(dir_.filePath(QStringLiteral("preferences.json"))); }

ScratchDefaults::~ScratchDefaults() {
    // Runs before dir_ is destroyed, so the preferences leave the folder before it is removed; the
    // shared main sets this variable afresh for each test.
    UserDefaults::setStandardFile(QString::fromLocal8Bit(qgetenv("KAVRA_DEFAULTS_FILE")));
}

}  // namespace kavra::test
