// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/realtime_priority.h"

#include <pthread.h>
#include <sched.h>

// Changes the calling thread alone; pthread_setschedparam returns its error number directly, so 0
// is success.
bool host_realtime_priority() {
    sched_param parameter{};
    parameter.sched_priority = 50;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
}
