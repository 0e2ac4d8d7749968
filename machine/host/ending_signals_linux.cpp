// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/ending_signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include "common/ending_signals.h"
#include "common/serial_device.h"
#include "machine/host/terminal.h"

namespace {

std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);
const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(ENDING_SIGNALS)];
bool installed[std::size(ENDING_SIGNALS)];

void on_ending_signal(int signal) {
    int expected = 0;
    if (caught.compare_exchange_strong(expected, signal)) return;
    // The user insists: no shutdown this time.
    terminal_restore_now();
    serial_restore_now();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void signals_install() {
    caught = 0;
    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Only over the default action: a signal the parent ignores stays
    // ignored, and a device that must answer a signal at once keeps it.
    for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
        sigaction(ENDING_SIGNALS[i], nullptr, &previous[i]);
        installed[i] = previous[i].sa_handler == SIG_DFL;
        if (installed[i]) sigaction(ENDING_SIGNALS[i], &action, nullptr);
    }
}

void signals_remove() {
    for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i)
        if (installed[i]) sigaction(ENDING_SIGNALS[i], &previous[i], nullptr);
    for (bool &flag : installed) flag = false;
}

int signal_caught() {
    return caught.load();
}

void signal_die(int signal) {
    die_of_signal(signal);
}
