// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/terminal.h"

#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "common/fatal_signals.h"

namespace {

// What a fatal signal or an exit restores while the terminal is raw.
termios saved_settings;
volatile sig_atomic_t raw = 0;

} // namespace

void terminal_restore_now() {
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

bool terminal_raw_begin() {
    termios saved;
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    saved_settings = saved;
    restore_at_fatal_signal(terminal_restore_now);
    raw = 1;
    termios raw_settings = saved;
    // ISIG is left as it was: where it is set, Ctrl+C still raises SIGINT.
    raw_settings.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw_settings.c_cc[VMIN] = 1;
    raw_settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
    return true;
}

void terminal_raw_end() {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    raw = 0;
}

int terminal_read_key(int timeout_ms) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A timeout (0) and a failed poll (-1, as when a signal interrupts it) both count as no key.
    if (poll(&input, 1, timeout_ms) <= 0) return TERMINAL_NOTHING;
    unsigned char byte = 0;
    // End of input reads 0 bytes and gives TERMINAL_GONE. The byte is unsigned, so 0xFF returns
    // 255 and not -1, which is TERMINAL_NOTHING.
    return read(STDIN_FILENO, &byte, 1) == 1 ? byte : TERMINAL_GONE;
}
