// The DOS console: what the program prints goes to the screen through the
// BIOS teletype and, for the user at the host, to the terminal as well.
// The error stream goes to the host's standard error only.
#include "machine/console.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "machine/core/program_waits.h"
#include "machine/host/window.h"
#include "machine/pc/vga.h"

namespace {

int print(FILE *stream, bool on_screen, const char *format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return length;
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    if (on_screen) video_teletype(text.data(), text.size());
    return length;
}

} // namespace

int console_printf(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = print(stdout, true, format, arguments);
    va_end(arguments);
    return written;
}

int console_error(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    int written = print(stderr, false, format, arguments);
    // The window's user sees the line too, in its title.
    char line[256];
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    line[std::strcspn(line, "\n")] = '\0';
    display_show_error(line);
    va_end(arguments);
    return written;
}

void console_note(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char line[256];
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    display_show_note(line);
}

int console_wait_key() {
    return machine_wait_console_key();
}
