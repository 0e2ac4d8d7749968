// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_files.h"
#include "machine/host/host_files_parts.h"

#include <algorithm>

// Appends a chunk but stops at limit + 1 bytes: with a limit of 10 and 8 held, a chunk of 5 adds 3
// and fails. On entry *bytes must hold no more than limit + 1, or the subtraction wraps.
bool keep_read(std::string *bytes, const char *chunk, size_t got, size_t limit,
               std::string *reason) {
    bytes->append(chunk, std::min(got, limit + 1 - bytes->size()));
    if (bytes->size() <= limit) return true;
    *reason = "it holds more than " + std::to_string(limit) + " bytes";
    return false;
}
