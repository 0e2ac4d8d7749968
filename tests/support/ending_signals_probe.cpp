// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's ending signals alone, for a test that sends them from
// outside: says "ready" once they are caught, then which one came (within
// 20 s) and ends as the machine ends on it.
#include <chrono>
#include <cstdio>
#include <thread>

#include "machine/host/ending_signals.h"

int main() {
    signals_install();
    std::puts("ready");
    std::fflush(stdout);
    for (int looks = 0; looks < 2000 && signal_caught() == 0; ++looks)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int caught = signal_caught();
    std::printf("caught %d\n", caught);
    std::fflush(stdout);
    signals_remove();
    if (caught != 0) signal_die(caught);
    return 0;
}
