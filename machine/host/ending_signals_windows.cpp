// SPDX-License-Identifier: GPL-3.0-or-later
// The console's events as the signals they stand for: Ctrl+C and
// Ctrl+Break as SIGINT, closing the console, logging off and shutting down
// as SIGTERM.
#include "machine/host/ending_signals.h"

#include <atomic>
#include <csignal>
#include <windows.h>

#include "common/ending_signals.h"
#include "machine/host/terminal.h"

namespace {

std::atomic<int> caught{0};
bool installed = false;

[[noreturn]] void end_now() {
    terminal_restore_now();
    die_of_signal(SIGINT);
}

BOOL WINAPI on_console_event(DWORD event) {
    int signal = console_event_signal(event);
    int expected = 0;
    // The user insists: no shutdown this time.
    if (!caught.compare_exchange_strong(expected, signal)) end_now();
    if (signal == SIGTERM) Sleep(CONSOLE_CLOSING_WAIT_MS);
    return TRUE;
}

} // namespace

void signals_install() {
    caught = 0;
    installed = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

void signals_remove() {
    if (installed) SetConsoleCtrlHandler(on_console_event, FALSE);
    installed = false;
}

int signal_caught() {
    return caught.load();
}

void signal_die(int) {
    end_now();
}
