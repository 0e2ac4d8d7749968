// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ending_signals.h"

#include <atomic>
#include <csignal>
#include <windows.h>

namespace {

// The first console event to arrive leaves its signal number in an atomic, since Windows runs the
// handler on a thread of its own; 0 means none came, and later events change nothing.
std::atomic<int> caught{0};

BOOL WINAPI note_console_event(DWORD event) {
    int signal = console_event_signal(event);
    int expected = 0;
    caught.compare_exchange_strong(expected, signal);
    // Windows ends the process once the handler returns from a close event, so returning is put
    // off.
    if (signal == SIGTERM) Sleep(CONSOLE_CLOSING_WAIT_MS);
    return TRUE;
}

} // namespace

void catch_ending_signals() {
    SetConsoleCtrlHandler(note_console_event, TRUE);
}

int ending_signal() {
    return caught.load();
}

void end_by_signal() {
    die_of_signal(caught.load());
}

void die_of_signal(int) {
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

int console_event_signal(unsigned long event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
}
