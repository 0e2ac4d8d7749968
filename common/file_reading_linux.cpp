// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_reading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

BoundedFile::~BoundedFile() {
    if (descriptor >= 0) close(descriptor);
}

bool BoundedFile::open(const std::string &path, size_t most, std::string *error) {
    descriptor = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        *error = std::strerror(errno);
        return false;
    }
    limit = most;
    struct stat info;
    if (fstat(descriptor, &info) != 0) return true; // left to the reads to tell
    if (S_ISDIR(info.st_mode)) {
        *error = "it is a directory";
        return false;
    }
    if (S_ISREG(info.st_mode)) regular_size = info.st_size;
    return true;
}

bool BoundedFile::read_to(size_t count, std::string *bytes, std::string *error) {
    std::string too_much = "it holds more than " + std::to_string(limit) + " bytes";
    count = std::min(count, limit + 1);
    if (count > limit && regular_size >= 0 &&
        static_cast<unsigned long long>(regular_size) > limit) {
        *error = too_much;
        return false;
    }
    char chunk[65536];
    while (bytes->size() < count) {
        ssize_t got = read(descriptor, chunk, std::min(sizeof chunk, count - bytes->size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = std::strerror(errno);
            return false;
        }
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
