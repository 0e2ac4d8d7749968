// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ending_signals.h"

#include <csignal>
#include <cstdlib>

namespace {

volatile sig_atomic_t caught = 0;

// Runs inside a signal handler, so it touches nothing but the flag; a second signal leaves the
// first in place.
void note_signal(int number) {
    if (caught == 0) caught = number;
}

} // namespace

void catch_ending_signals() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking call returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int ending_signal() {
    return int(caught);
}

void end_by_signal() {
    die_of_signal(int(caught));
}

void die_of_signal(int signal) {
    // Without the default action restored, raise would run note_signal and return. _Exit covers a
    // signal that did not end the process: SIGINT gives 130.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}
