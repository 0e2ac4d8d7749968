// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_clock.h"

#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

namespace {

LARGE_INTEGER counter_hz() {
    LARGE_INTEGER hz;
    QueryPerformanceFrequency(&hz);
    return hz;
}

const LARGE_INTEGER COUNTER_HZ = counter_hz();

// Windows' scheduler ticks every 15.6 ms unless a program asks for finer:
// the machine's sleeps (the link clock, the print's pacing) ask for a
// millisecond from the start to the end of the process.
struct FineTimer {
    FineTimer() { timeBeginPeriod(1); }
    ~FineTimer() { timeEndPeriod(1); }
} fine_timer;

} // namespace

uint64_t host_clock_ns() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint64_t ticks = uint64_t(now.QuadPart), hz = uint64_t(COUNTER_HZ.QuadPart);
    return ticks / hz * 1'000'000'000 + ticks % hz * 1'000'000'000 / hz;
}
