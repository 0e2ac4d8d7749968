// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal on standard input, read a key at a time without echo.
#pragma once

// Puts standard input in raw mode (no line editing, no echo); false when
// standard input is not a terminal. Until terminal_raw_end, a fatal signal
// or an exit puts the old settings back first.
bool terminal_raw_begin();
// Puts the old settings back.
void terminal_raw_end();
// What the terminal gave within timeout_ms: a byte, TERMINAL_NOTHING, or
// TERMINAL_GONE once it can no longer be read.
constexpr int TERMINAL_NOTHING = -1, TERMINAL_GONE = -2;
int terminal_read_key(int timeout_ms);
// In a signal handler: the old settings back now, if the terminal is raw.
void terminal_restore_now();
