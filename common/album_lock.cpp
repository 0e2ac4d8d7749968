// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/album_lock.h"

#include <cstring>

std::string album_lock_path(const char *index_path) {
    const char *slash = std::strrchr(index_path, '/');
    size_t directory_length = slash == nullptr ? 0 : size_t(slash - index_path + 1);
    return std::string(index_path, directory_length) + "." + (index_path + directory_length) +
           ".lock";
}
