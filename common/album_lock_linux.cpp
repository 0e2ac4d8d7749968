// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/album_lock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

AlbumLockResult take_album_lock(const char *index_path, int wait_ms, int *descriptor) {
    // Read only is enough for flock, so that an album shared by several
    // users locks with one file. A FIFO or a link planted under the name
    // is neither followed nor waited on.
    int lock = open(album_lock_path(index_path).c_str(),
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
        std::this_thread::sleep_for(std::chrono::milliseconds(ALBUM_LOCK_RETRY_MS));
    }
    *descriptor = lock;
    return ALBUM_LOCK_TAKEN;
}

void release_album_lock(int descriptor) {
    // Closing the last descriptor of the open file lets go of its lock.
    close(descriptor);
}
