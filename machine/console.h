// SPDX-License-Identifier: GPL-3.0-or-later
// The text console: formatted output and the key read without echo.
#pragma once

#include <cstdarg>

int console_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The error stream, for what the screen has no place for.
int console_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A note for the window's title for a few seconds (what a command did);
// it never hides an error line there. Nothing without a window.
void console_note(const char *format, ...) __attribute__((format(printf, 1, 2)));
// What the program waits for the user to do, in the window's title for as
// long as it waits: until the next call, nullptr for nothing. The key wait
// below says "press a key" by itself.
void console_wait_note(const char *what);
// Waits for one key and returns it; returns -1 at once when no key can
// ever come (no terminal, no window, no scripted key).
int console_wait_key();
