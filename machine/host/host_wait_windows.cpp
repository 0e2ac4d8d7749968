// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_wait.h"

#include <windows.h>

#include "machine/host/host_clock.h"

void host_wait_while(const std::atomic<uint32_t> &word, uint32_t seen, uint64_t deadline_ns) {
    uint64_t now = host_clock_ns();
    if (now >= deadline_ns) return;
    // WaitOnAddress counts whole milliseconds: under one left, the caller
    // looks again (a return before the deadline is allowed).
    DWORD ms = DWORD((deadline_ns - now) / 1'000'000);
    if (ms == 0) {
        YieldProcessor();
        return;
    }
    WaitOnAddress(const_cast<std::atomic<uint32_t> *>(&word), &seen, sizeof seen, ms);
}

void host_wake(std::atomic<uint32_t> &word) {
    WakeByAddressAll(&word);
}
