// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/messages.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/host/window.h"

namespace {

// Formats the machine's lines, writes them to standard error and hands their first line to the
// window's title. message_line and failure_line share one formatter, which ends in message_text;
// notes and waits go to the window alone. The failure count is atomic, so threads may add to it at
// the same time.
constexpr char PREFIX[] = "pixor: ";
// The title shows this much of a line.
constexpr size_t TITLE_LIMIT = 255;
std::atomic<uint64_t> failures{0};

} // namespace

void message_text(const char *text, size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
    // strcspn looks for a newline or a terminating zero without regard to `length`, so the text
    // needs one of them.
    size_t line = std::min({length, std::strcspn(text, "\n"), TITLE_LIMIT});
    window_show_message(std::string(text, line));
}

static void prefixed_line(const char *format, va_list arguments) {
    va_list copy;
    // Measuring uses up an argument list, so it gets the copy and the real formatting the
    // original.
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text = PREFIX;
    if (length > 0) {
        size_t start = text.size();
        // One byte more for the zero that vsnprintf writes; pop_back takes it off again.
        text.resize(start + size_t(length) + 1);
        std::vsnprintf(text.data() + start, size_t(length) + 1, format, arguments);
        text.pop_back();
    }
    text += '\n';
    message_text(text.data(), text.size());
}

void message_line(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    prefixed_line(format, arguments);
    va_end(arguments);
}

void failure_line(const char *format, ...) {
    failures.fetch_add(1);
    va_list arguments;
    va_start(arguments, format);
    prefixed_line(format, arguments);
    va_end(arguments);
}

void count_failure() {
    failures.fetch_add(1);
}

uint64_t failure_lines() {
    return failures.load();
}

void message_note(const std::string &line) {
    window_show_note(line);
}

void message_wait(const std::string &what) {
    window_show_wait(what);
}
