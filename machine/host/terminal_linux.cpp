// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/terminal.h"

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What a fatal signal or an exit restores while the terminal is raw.
termios saved_settings;
volatile sig_atomic_t raw = 0;
const int FATAL_SIGNALS[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction previous[std::size(FATAL_SIGNALS)];

void on_fatal_signal(int signal) {
    terminal_restore_now();
    // The action there was before (the default, or a sanitizer's) runs once
    // this handler returns.
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        if (FATAL_SIGNALS[i] == signal) sigaction(signal, &previous[i], nullptr);
    std::raise(signal);
}

} // namespace

void terminal_restore_now() {
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

bool terminal_raw_begin() {
    termios saved;
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    static bool exit_registered = false;
    if (!exit_registered) std::atexit(terminal_restore_now);
    exit_registered = true;
    saved_settings = saved;
    struct sigaction action = {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        sigaction(FATAL_SIGNALS[i], &action, &previous[i]);
    raw = 1;
    termios raw_settings = saved;
    raw_settings.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw_settings.c_cc[VMIN] = 1;
    raw_settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
    return true;
}

void terminal_raw_end() {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    raw = 0;
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i)
        sigaction(FATAL_SIGNALS[i], &previous[i], nullptr);
}

int terminal_read_key(int timeout_ms) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, timeout_ms) <= 0) return TERMINAL_NOTHING;
    unsigned char byte = 0;
    return read(STDIN_FILENO, &byte, 1) == 1 ? byte : TERMINAL_GONE;
}
