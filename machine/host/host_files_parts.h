// SPDX-License-Identifier: GPL-3.0-or-later
// What each OS's host_files shares.
#pragma once

#include <cstddef>
#include <string>

// Adds what a read got to *bytes, up to one byte past `limit`, which is
// enough to know: a pipe or a device may never end. False, with the
// reason, once it holds more than the limit.
bool keep_read(std::string *bytes, const char *chunk, size_t got, size_t limit,
               std::string *reason);
