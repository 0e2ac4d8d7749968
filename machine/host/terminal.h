// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal on standard input, read a key at a time without echo.
#pragma once

#include <termios.h>

// Puts standard input in raw mode (no line editing, no echo), keeping the
// old settings in *saved; false when standard input is not a terminal.
// Until terminal_raw_end, a fatal signal or an exit puts them back first.
bool terminal_raw_begin(termios *saved);
// Puts the saved settings back.
void terminal_raw_end(const termios &saved);
// In a signal handler: the saved settings back now, if the terminal is raw.
void terminal_restore_now();
