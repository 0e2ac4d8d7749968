// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_replacement.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_replacement_parts.h"

namespace {

// Holds the bookkeeping of a replacement: its fields, its names and its failure texts.
// start_replacement comes first, as the other steps read file->name.
bool (*run_closing)() = nullptr;

} // namespace

void file_replace_closing_from(bool (*closing)()) {
    run_closing = closing;
}

bool run_is_closing() {
    return run_closing != nullptr && run_closing();
}

bool start_replacement(FileReplacement *file, const char *name) {
    file->stream = nullptr;
    file->descriptor = -1;
    file->error = 0;
    file->in_place = false;
    file->temp_name[0] = '\0';
    file->failure[0] = '\0';
    std::snprintf(file->name, sizeof file->name, "%s", name);
    // A name of 1023 characters still fits with its final null; one of 1024 is refused, or the cut
    // name could be another file's.
    if (std::strlen(name) >= sizeof file->name) {
        set_failure(file, "create", ENAMETOOLONG);
        return false;
    }
    return true;
}

void name_temp_file(FileReplacement *file, size_t directory_length) {
    // With "maps/a.txt" and a directory length of 5 this gives "maps/.a.txt.XXXXXX".
    std::snprintf(file->temp_name, sizeof file->temp_name, "%.*s.%s%s", int(directory_length),
                  file->name, file->name + directory_length, TEMP_SUFFIX);
}

void set_failure_text(FileReplacement *file, const char *what, const char *reason) {
    std::snprintf(file->failure, sizeof file->failure, "cannot %s %s: %s", what, file->name,
                  reason);
}

void set_failure(FileReplacement *file, const char *what, int error) {
    // EAGAIN is the one a writer waiting for its reader gave up on.
    set_failure_text(file, what,
                     error == EAGAIN ? "its reader takes nothing: the rest is dropped"
                                     : std::strerror(error));
}

std::string replaced_name(const char *temp_name) {
    size_t length = std::strlen(temp_name), suffix = sizeof TEMP_SUFFIX - 1;
    // The length must leave at least one character for the name between the leading dot and the 7
    // of the suffix.
    if (temp_name[0] != '.' || length <= 1 + suffix || temp_name[length - suffix] != '.') return "";
    for (size_t i = length - suffix + 1; i < length; ++i)
        if (std::isalnum(static_cast<unsigned char>(temp_name[i])) == 0) return "";
    // For ".a.txt.Ab12Cd", 13 characters long, the 5 after the first dot are returned: "a.txt".
    return std::string(temp_name + 1, length - 1 - suffix);
}
