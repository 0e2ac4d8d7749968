// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_files.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Changes the directory for the whole process, so relative paths in its other threads move too.
bool host_enter_directory(const std::string &path, std::string *error) {
    if (chdir(path.c_str()) == 0) return true;
    *error = std::strerror(errno);
    return false;
}
