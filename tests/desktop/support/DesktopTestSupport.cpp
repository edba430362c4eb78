/*
 * Prefixes a helper's file name with the folder fixed at compile time.
 */
#include "DesktopTestSupport.h"

namespace kavra::test {

QString helperPath(const char* name) { return QStringLiteral(KAVRA_DESKTOP_HELPERS_DIR "/") + QLatin1String(name); }

}  // namespace kavra::test
