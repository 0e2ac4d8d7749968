// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_clock.h"

#include <ctime>

// Folds the monotonic clock's seconds and nanoseconds into one count: 2 s and 5 ns give
// 2000000005.
uint64_t host_clock_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000 + uint64_t(now.tv_nsec);
}
