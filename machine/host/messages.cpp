#include "machine/host/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/host/window.h"

namespace {

constexpr char PREFIX[] = "pixor: ";
// The title shows this much of a line.
constexpr size_t TITLE_LIMIT = 255;

} // namespace

void message_text(const char *text, size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
    size_t line = std::min({length, std::strcspn(text, "\n"), TITLE_LIMIT});
    window_show_message(std::string(text, line));
}

void message_line(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text = PREFIX;
    if (length > 0) {
        size_t start = text.size();
        text.resize(start + size_t(length) + 1);
        std::vsnprintf(text.data() + start, size_t(length) + 1, format, arguments);
        text.pop_back();
    }
    va_end(arguments);
    text += '\n';
    message_text(text.data(), text.size());
}
