// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_files.h"
#include "machine/host/host_files_parts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool read_user_file(const std::string &path, size_t limit, std::string *bytes, std::string *error) {
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(descriptor);
        *error = "it is a directory";
        return false;
    }
    bytes->clear();
    std::string reason;
    char chunk[65536];
    for (;;) {
        ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            break;
        }
        if (got == 0) break;
        if (!keep_read(bytes, chunk, size_t(got), limit, &reason)) break;
    }
    close(descriptor);
    if (reason.empty()) return true;
    *error = reason;
    return false;
}

bool host_enter_directory(const std::string &path, std::string *error) {
    if (chdir(path.c_str()) == 0) return true;
    *error = std::strerror(errno);
    return false;
}
