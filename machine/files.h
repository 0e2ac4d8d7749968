// Replacing a file whole: the new contents go to a temporary file in the
// same directory, which replaces the old file only once it is complete and
// on disk. A crash, a kill or a full disk leaves the old file or the new
// one, never a mix.
#pragma once

#include <cstdio>

struct FileReplacement {
    FILE *stream;
    char name[1024];
    char temp_name[1040];
};

// Opens the temporary file with fopen's mode ("w+b", "w"), beside the file
// named (a path may lead to another directory). Returns false, with the
// reason on the console's error stream, when it cannot.
bool replace_begin(FileReplacement *file, const char *name, const char *mode);
// Flushes, syncs and renames over the old file. On any error the old file
// stays, the temporary one is removed and the reason is reported.
bool replace_commit(FileReplacement *file);
// Closes and removes the temporary file; the old file stays.
void replace_abandon(FileReplacement *file);
