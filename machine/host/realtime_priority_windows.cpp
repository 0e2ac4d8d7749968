// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/realtime_priority.h"

#include <windows.h>

bool host_realtime_priority() {
    // The highest a thread gets in a process of normal priority; no rights
    // are needed.
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
}
