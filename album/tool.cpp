// The messages and arguments of the commands (album/tool.h).
#include <cstdarg>
#include <cstdio>

#include "album/tool.h"

void tool_error(const char *format, ...) {
    std::fputs("pixor-album: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

const std::string *Arguments::option(const char *name) const {
    const std::string *found = nullptr;
    for (const auto &[key, value] : options)
        if (key == name) found = &value; // the last one counts
    return found;
}
