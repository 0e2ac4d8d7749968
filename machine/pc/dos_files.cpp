// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS file services: files replaced whole, failures told to the user
// and counted as the run's, and the file sharing lock.
#include "machine/files.h"

#include "machine/console.h"
#include "machine/host/messages.h"
#include "machine/pc/dos.h"

static bool told(const FileReplacement *file, bool done) {
    if (done) return true;
    failure_line("%s", file->failure);
    return false;
}

bool replace_begin(FileReplacement *file, const char *name, const char *mode) {
    return told(file, file_replace_begin(file, name, mode));
}

bool replace_commit(FileReplacement *file) {
    if (!told(file, file_replace_commit(file))) return false;
    console_note("%s written", file->name);
    return true;
}

void replace_abandon(FileReplacement *file) {
    file_replace_abandon(file);
}

FileLockResult lock_file(const char *name, int *handle) {
    auto result = FileLockResult(take_album_lock(name, ALBUM_LOCK_WAIT_MS, handle));
    if (result == FILE_LOCK_BUSY) count_failure();
    return result;
}

void unlock_file(int handle) {
    release_album_lock(handle);
}
