// SPDX-License-Identifier: GPL-3.0-or-later
// The one way a line reaches the user: the host's standard error and,
// while a window is open, its title bar. The machine's own lines get the
// process's prefix, "pixor: ", here and nowhere else; the program's error
// stream (machine/console.h) comes as the program wrote it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// One of the machine's lines: "pixor: ", the text, a newline.
void message_line(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A machine line about something the run failed to do (a file not
// written): counted, so that the run ends with status 1.
void failure_line(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A failure the program told in its own words: counted as a failure line.
void count_failure();
// Failure lines (and counted failures) since the process began.
uint64_t failure_lines();
// Text as written, whole lines or not: the title shows its first line.
void message_text(const char *text, size_t length);
// A note of what was done ("saved in slot 3"): the window's title only, for
// a user who sees no terminal; never over a line still shown there.
void message_note(const std::string &line);
// What the machine waits for the user to do ("press a key"): the window's
// title says it while no line is shown there, until the next call ("" for
// nothing).
void message_wait(const std::string &what);
