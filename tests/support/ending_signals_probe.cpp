// SPDX-License-Identifier: GPL-3.0-or-later
// The ending signals alone, for a test that sends them from outside: the
// machine's, or with "command" a command's (common/ending_signals.h, as
// pixor-album's). Says "ready" once they are caught, then which one came
// (within 20 s) and ends as the machine or the command ends on it.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/ending_signals.h"
#include "machine/host/ending_signals.h"

int main(int argc, char **argv) {
    bool command = argc > 1 && std::strcmp(argv[1], "command") == 0;
    if (command)
        catch_ending_signals();
    else
        signals_install();
    auto caught_now = command ? ending_signal : signal_caught;
    std::puts("ready");
    std::fflush(stdout);
    for (int looks = 0; looks < 2000 && caught_now() == 0; ++looks)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int caught = caught_now();
    std::printf("caught %d\n", caught);
    std::fflush(stdout);
    if (command && caught != 0) end_by_signal();
    if (command) return 0;
    signals_remove();
    if (caught != 0) signal_die(caught);
    return 0;
}
