// The DOS file services: files replaced whole, failures told to the user,
// and the file sharing lock.
#include "machine/files.h"

#include "machine/console.h"
#include "machine/core/boot.h"

static bool told(const FileReplacement *file, bool done) {
    if (done) return true;
    console_error("pixor: %s\n", file->failure);
    machine_note_failure();
    return false;
}

bool replace_begin(FileReplacement *file, const char *name, const char *mode) {
    return told(file, file_replace_begin(file, name, mode));
}

bool replace_commit(FileReplacement *file) {
    return told(file, file_replace_commit(file));
}

void replace_abandon(FileReplacement *file) {
    file_replace_abandon(file);
}

FileLockResult lock_file(const char *name, int *handle) {
    auto result = FileLockResult(take_album_lock(name, ALBUM_LOCK_WAIT_MS, handle));
    if (result == FILE_LOCK_BUSY) machine_note_failure();
    return result;
}

void unlock_file(int handle) {
    release_album_lock(handle);
}
