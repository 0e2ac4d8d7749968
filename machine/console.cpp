/*
 * Formats console text onto the host's standard streams and passes key reads to the machine's
 * backend.
 */
#include "machine/console.h"

#include <cstdio>

#include "machine/backend.h"

int console_printf(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = std::vprintf(format, arguments);
    va_end(arguments);
    // Without the flush, a prompt with no newline could sit in the buffer while the key wait
    // blocks.
    std::fflush(stdout);
    return written;
}

int console_error(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    return written;
}

int console_wait_key() { return machine_wait_console_key(); }
