// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_reading.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens a path once, learns from the open descriptor what kind of file it is, and hands its bytes
// to read_to. The object owns the descriptor, so even after a refused directory the destructor
// closes it.
const char STANDARD_INPUT_PATH[] = "/dev/stdin";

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
    // Other kinds stay at -1, so read_to finds their excess only by reading.
    if (S_ISREG(info.st_mode)) regular_size = info.st_size;
    return true;
}

long BoundedFile::read_some(char *buffer, size_t size, std::string *error) {
    for (;;) {
        ssize_t got = read(descriptor, buffer, size);
        if (got >= 0) return long(got);
        // A signal came before any byte did: the read starts again.
        if (errno == EINTR) continue;
        *error = std::strerror(errno);
        return -1;
    }
}
