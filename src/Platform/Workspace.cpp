// The workspace interface (its signal is generated here).
#include "Platform/Workspace.h"

namespace kavra {

bool Workspace::isSameApplication(const RunningApplication& a, const RunningApplication& b) {
    if (!a.window && !a.windowKey) return false;
    return a.window == b.window && a.windowKey == b.windowKey;
}

}  // namespace kavra
