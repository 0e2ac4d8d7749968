// SPDX-License-Identifier: GPL-3.0-or-later
// The store and the state outside PIXOR: pixor-album runs them without the
// PC, so the console and file services they use are given here on the
// host's own streams. Failures print as the store words them, under
// pixor-album's name.
#include "machine/console.h"
#include "machine/files.h"

#include <cstdio>
#include <cstring>
#include <string>

int console_printf(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    return written;
}

int console_error(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char line[1400];
    int written = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    // The store names the program it runs in as PIXOR: here it is this one.
    const char PIXOR_PREFIX[] = "pixor: ";
    bool renamed = std::strncmp(line, PIXOR_PREFIX, sizeof PIXOR_PREFIX - 1) == 0;
    std::fprintf(stderr, "%s%s", renamed ? "pixor-album: " : "",
                 line + (renamed ? sizeof PIXOR_PREFIX - 1 : 0));
    std::fflush(stderr);
    return written;
}

// No keyboard: nobody is there to press a key.
int console_wait_key() {
    return -1;
}

static bool told(const FileReplacement *file, bool done) {
    if (!done) console_error("pixor: %s\n", file->failure);
    return done;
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
    return FileLockResult(take_album_lock(name, ALBUM_LOCK_WAIT_MS, handle));
}

void unlock_file(int handle) {
    release_album_lock(handle);
}
