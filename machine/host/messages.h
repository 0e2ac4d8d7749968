// The one way a line reaches the user: the host's standard error and,
// while a window is open, its title bar. The machine's own lines get the
// process's prefix, "pixor: ", here and nowhere else; the program's error
// stream (machine/console.h) comes as the program wrote it.
#pragma once

#include <cstdarg>
#include <cstddef>

// One of the machine's lines: "pixor: ", the text, a newline.
void message_line(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Text as written, whole lines or not: the title shows its first line.
void message_text(const char *text, size_t length);
