#include "Platform/ProcessPriority.h"

#include <sys/resource.h>

namespace kavra {

bool lowerToBackgroundPriority() {
    // Linux keeps the nice value per thread: 0 names the calling one.
    return ::setpriority(PRIO_PROCESS, 0, kBackgroundNiceValue) == 0;
}

}  // namespace kavra
