// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_reading.h"

#include <algorithm>

// Reads a file in steps up to a bound. The caller passes the same string each time, since its size
// is the record of how much has been read.
bool BoundedFile::read_to(size_t count, std::string *bytes, std::string *error) {
    std::string too_much = "it holds more than " + std::to_string(limit) + " bytes";
    // With a limit of 100, a count of 500 becomes 101: the extra byte tells a file of exactly 100
    // bytes from a longer one.
    count = std::min(count, limit + 1);
    if (count > limit && regular_size >= 0 &&
        static_cast<unsigned long long>(regular_size) > limit) {
        *error = too_much;
        return false;
    }
    char chunk[65536];
    while (bytes->size() < count) {
        long got = read_some(chunk, std::min(sizeof chunk, count - bytes->size()), error);
        if (got < 0) return false;
        if (got == 0) return true;
        bytes->append(chunk, size_t(got));
    }
    if (bytes->size() <= limit) return true;
    *error = too_much;
    return false;
}

bool read_user_file(const std::string &path, size_t limit, std::string *bytes, std::string *error) {
    BoundedFile file;
    bytes->clear();
    return file.open(path, limit, error) && file.read_to(limit + 1, bytes, error);
}
