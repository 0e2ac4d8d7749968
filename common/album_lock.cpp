// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/album_lock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Between two tries while another program holds the lock: short beside the
// writes it waits for, long beside a try.
constexpr auto RETRY_INTERVAL = std::chrono::milliseconds(5);

std::string lock_path(const char *index_path) {
    const char *slash = std::strrchr(index_path, '/');
    size_t directory_length = slash == nullptr ? 0 : size_t(slash - index_path + 1);
    return std::string(index_path, directory_length) + "." + (index_path + directory_length) +
           ".lock";
}

} // namespace

AlbumLockResult take_album_lock(const char *index_path, int wait_ms, int *descriptor) {
    // Read only is enough for flock, so that an album shared by several
    // users locks with one file. A FIFO or a link planted under the name
    // is neither followed nor waited on.
    int lock = open(lock_path(index_path).c_str(),
                    O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666);
    if (lock < 0) return ALBUM_LOCK_UNAVAILABLE;
    struct stat info;
    if (fstat(lock, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(lock);
        return ALBUM_LOCK_UNAVAILABLE;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        bool busy = errno == EWOULDBLOCK;
        if (!busy || std::chrono::steady_clock::now() >= deadline) {
            close(lock);
            return busy ? ALBUM_LOCK_BUSY : ALBUM_LOCK_UNAVAILABLE;
        }
        std::this_thread::sleep_for(RETRY_INTERVAL);
    }
    *descriptor = lock;
    return ALBUM_LOCK_TAKEN;
}

void release_album_lock(int descriptor) {
    // Closing the last descriptor of the open file lets go of its lock.
    close(descriptor);
}
