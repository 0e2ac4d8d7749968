// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_wait.h"

#include <windows.h>

#include "machine/host/host_clock.h"

void host_wait_while(const std::atomic<uint32_t> &word, uint32_t seen, uint64_t deadline_ns) {
    // WaitOnAddress counts whole milliseconds and may end a little before
    // them: its time rounded up, and waited again when it ran out before the
    // deadline. A wake (or a changed word) ends the wait at once.
    for (;;) {
        uint64_t now = host_clock_ns();
        if (now >= deadline_ns) return;
        DWORD ms = DWORD((deadline_ns - now + 999'999) / 1'000'000);
        if (WaitOnAddress(const_cast<std::atomic<uint32_t> *>(&word), &seen, sizeof seen, ms))
            return;
        if (GetLastError() != ERROR_TIMEOUT) return;
    }
}

void host_wake(std::atomic<uint32_t> &word) {
    WakeByAddressAll(&word);
}
