// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file whole, as common/file_replacement.h does it (a FIFO or a
// device that takes nothing holds the run's end only half a second); here a
// failure is also told on the console's error stream and counted as the
// run's failure. And the lock by which programs take turns at writing.
#pragma once

#include "common/album_lock.h"
#include "common/file_replacement.h"

// Opens the temporary file with fopen's mode ("w+b", "w"), beside the file
// named (a path may lead to another directory). Returns false, with the
// reason on the console's error stream, when it cannot.
bool replace_begin(FileReplacement *file, const char *name, const char *mode);
// Flushes, syncs and renames over the old file. On any error the old file
// stays, the temporary one is removed and the reason is reported.
bool replace_commit(FileReplacement *file);
// Closes and removes the temporary file; the old file stays.
void replace_abandon(FileReplacement *file);

// Taking turns: programs that change the same files lock them first, as
// DOS's file sharing has them lock what they write. The lock belongs to one
// file, stands for it and the files that change with it, and lives beside
// it (the file itself is replaced whole). It is advisory: only programs that
// take it wait for it.
enum FileLockResult {
    FILE_LOCK_TAKEN = ALBUM_LOCK_TAKEN,
    FILE_LOCK_BUSY = ALBUM_LOCK_BUSY,
    FILE_LOCK_UNAVAILABLE = ALBUM_LOCK_UNAVAILABLE
};
// Takes the lock of the file named, waiting up to 10 s while another
// program holds it; TAKEN sets *handle, for unlock_file. BUSY is a failure
// of the run, left to the caller to report (it knows what the files are).
// UNAVAILABLE when the directory or its file system allows no lock: the
// caller goes on without one, as a program that takes no lock does.
FileLockResult lock_file(const char *name, int *handle);
void unlock_file(int handle);
