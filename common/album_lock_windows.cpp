// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/album_lock.h"

#include <chrono>
#include <fcntl.h>
#include <io.h>
#include <thread>
#include <windows.h>

#include "common/windows_text.h"

AlbumLockResult take_album_lock(const char *index_path, int wait_ms, int *descriptor) {
    // Read access is enough for LockFileEx, so that an album shared by
    // several users locks with one file; every kind of sharing is allowed,
    // for the lock alone keeps writers apart. A link planted under the name
    // is not followed, a device not waited on.
    HANDLE lock =
        CreateFileW(wide_text(album_lock_path(index_path)).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (lock == INVALID_HANDLE_VALUE) return ALBUM_LOCK_UNAVAILABLE;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(lock) != FILE_TYPE_DISK || !GetFileInformationByHandle(lock, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(lock);
        return ALBUM_LOCK_UNAVAILABLE;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole))
            break;
        bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        if (!busy || std::chrono::steady_clock::now() >= deadline) {
            CloseHandle(lock);
            return busy ? ALBUM_LOCK_BUSY : ALBUM_LOCK_UNAVAILABLE;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ALBUM_LOCK_RETRY_MS));
    }
    int held = _open_osfhandle(reinterpret_cast<intptr_t>(lock), _O_RDONLY);
    if (held < 0) {
        CloseHandle(lock);
        return ALBUM_LOCK_UNAVAILABLE;
    }
    *descriptor = held;
    return ALBUM_LOCK_TAKEN;
}

void release_album_lock(int descriptor) {
    // Closing the handle lets go of its lock.
    _close(descriptor);
}
