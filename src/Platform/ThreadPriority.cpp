/*
 * Moves the calling thread to SCHED_IDLE, a policy that Linux accepts only with static priority 0.
 */
#include "Platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

namespace kavra {

bool lowerCurrentThreadToIdlePriority() {
    sched_param param{};
    param.sched_priority = 0;
    return pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0;
}

}  // namespace kavra
