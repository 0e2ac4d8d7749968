// Replacing a file whole, as common/file_replacement.h does it; here a
// failure is also told on the console's error stream and counted as the
// run's failure.
#pragma once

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
