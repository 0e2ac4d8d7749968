// The messages and arguments of the commands (album/tool.h).
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "album/tool.h"

void tool_error(const char *format, ...) {
    std::fputs("pixor-album: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

bool tool_quiet = false;

void tool_note(const char *format, ...) {
    if (tool_quiet) return;
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
}

bool ensure_out_directory(const std::string &path, std::string *reason) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) {
        *reason = path + ": " + std::strerror(errno);
        if (errno == ENOENT) *reason += " (only its last directory is made: make the rest first)";
        return false;
    }
    return is_directory(path, reason);
}

bool parse_scale(const char *command, const std::string &text, int *scale) {
    *scale = std::atoi(text.c_str());
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && *scale >= 1 &&
        *scale <= MAX_SCALE)
        return true;
    tool_error("%s: --scale '%s': a whole number from 1 to %d", command, text.c_str(), MAX_SCALE);
    return false;
}

std::string input_path(const std::string &name) {
    return name == "-" ? "/dev/stdin" : name;
}

const std::string *Arguments::option(const char *name) const {
    const std::string *found = nullptr;
    for (const auto &[key, value] : options)
        if (key == name) found = &value; // the last one counts
    return found;
}
