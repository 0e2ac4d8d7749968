// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/terminal.h"

#include <csignal>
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

bool terminal_raw_begin(termios *saved) {
    if (tcgetattr(STDIN_FILENO, saved) != 0) return false;
    saved_settings = *saved;
    restore_at_fatal_signal(terminal_restore_now);
    // Set after the copy and before the mode changes: a signal from here on finds complete
    // settings to restore, and none can find the terminal raw with the flag still 0.
    raw = 1;
    termios raw_settings = *saved;
    raw_settings.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw_settings.c_cc[VMIN] = 1;
    raw_settings.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings);
    return true;
}

void terminal_raw_end(const termios &saved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // Cleared last: a signal between these two lines still restores saved_settings.
    raw = 0;
}
