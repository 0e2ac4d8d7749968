// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file whole: the new contents go to a temporary file in the
// same directory, which replaces the old file only once it is complete and
// on disk. A crash, a kill or a full disk leaves the old file or the new
// one, never a mix.
//
// Only a regular file is replaced, and it keeps its mode; one the user made
// read-only is not replaced at all, as DOS would refuse to write it. A FIFO
// or a character device (a terminal, /dev/stdout) is written into as it is:
// its reader sets the pace, but once the run closes (as the hook below says)
// one that takes nothing for half a second has the rest dropped, and a
// reader that leaves is a write error (SIGPIPE is ignored from the first
// such file on). Any other kind of file is refused. The name "-" is
// standard output.
//
// Nothing is printed here: a failure leaves its line in `failure`, for the
// caller to tell the user with its own program's name.
#pragma once

#include <cstdio>

struct FileReplacement {
    FILE *stream;
    char name[1024];
    char temp_name[1040];
    int descriptor; // what the stream writes to
    int error;      // the first failed write's errno, 0 while all went well
    bool in_place;  // a FIFO or device, written directly
    // "cannot write NAME: reason" (or "cannot create ..."), once a step failed.
    char failure[1200];
};

// Where the writes of a FIFO or a device learn that the program's run is
// closing; without it their reader sets the pace to the end.
void file_replace_closing_from(bool (*closing)());

// Opens the temporary file with fopen's mode ("w+b", "w"), beside the file
// named (a path may lead to another directory). False, with the failure,
// when it cannot.
bool file_replace_begin(FileReplacement *file, const char *name, const char *mode);
// Flushes, syncs and renames over the old file. On any error the old file
// stays, the temporary one is removed and the failure set.
bool file_replace_commit(FileReplacement *file);
// Closes and removes the temporary file; the old file stays.
void file_replace_abandon(FileReplacement *file);

// Opens an existing file for reading in binary mode, only if it is a regular
// file: a FIFO, a device or a directory counts as missing, and opening never
// blocks. Without `through_links` a symbolic link counts as missing too. A
// bare name missing from the current directory is looked for in the
// installed data directory, read-only, as a DOS search path would.
FILE *open_regular_file(const char *name, bool through_links);

// Removes the temporary files that replacing a file of the current
// directory whose name matches one of the patterns ('?' any one character,
// '*' any run; the list ends with a null pointer) left behind when its
// writer was killed. Only while no other program may be replacing those
// files (under their lock): another writer's file is no leftover.
void file_replace_remove_leftovers(const char *const *patterns);

// Removes the regular files of the current directory whose names match the
// pattern and that kept(name) does not keep: what a killed writer staged
// under a name of its own, once nothing names it. Only under their lock.
void file_remove_staged(const char *pattern, bool (*kept)(const char *name));

// What tells one version of a file from the next: its size, its times of
// change and its place on the disk (a file replaced whole gets a new one).
// All zero for a name that is not there.
struct FileStamp {
    unsigned long long device, inode;
    long long size, modified_ns, changed_ns;
    bool operator==(const FileStamp &) const = default;
};
FileStamp file_stamp(const char *name);
