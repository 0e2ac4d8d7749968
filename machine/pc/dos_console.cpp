// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS console: what the program prints goes to the screen through the
// BIOS teletype and, for the user at the host, to the terminal as well.
// The error stream goes to the user's messages (machine/host/messages.h).
#include "machine/console.h"

#include <cstdio>
#include <string>

#include "machine/host/messages.h"
#include "machine/pc/program_waits.h"
#include "machine/pc/vga.h"

namespace {

std::string formatted(const char *format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return {};
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();
    return text;
}

} // namespace

int console_printf(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatted(format, arguments);
    va_end(arguments);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    video_teletype(text.data(), text.size());
    return int(text.size());
}

int console_error(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatted(format, arguments);
    va_end(arguments);
    message_text(text.c_str(), text.size());
    return int(text.size());
}

void console_note(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string line = formatted(format, arguments);
    va_end(arguments);
    message_note(line);
}

void console_wait_note(const char *what) {
    message_wait(what == nullptr ? "" : what);
}

int console_wait_key() {
    // The program waits for a key only at a console message, which does
    // not say so.
    console_wait_note("press a key");
    int key = program_wait_console_key();
    console_wait_note(nullptr);
    return key;
}
