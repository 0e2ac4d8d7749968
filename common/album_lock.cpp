// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/album_lock.h"

#include "common/file_system.h"

// Splits the path before the file name, so a directory prefix stays in front: "a/B.DAT" gives
// "a/.B.DAT.lock".
std::string album_lock_path(const char *index_path) {
    std::string index = index_path;
    size_t directory_length = file_name_start(index);
    return index.substr(0, directory_length) + "." + index.substr(directory_length) + ".lock";
}
