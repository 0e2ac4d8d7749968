// SPDX-License-Identifier: GPL-3.0-or-later
// What each OS's file replacement (file_replacement_linux.cpp,
// file_replacement_windows.cpp) shares.
#pragma once

#include <string>

struct FileReplacement;

// A replacement's temporary file is ".NAME" and this, mkstemp's six
// letters and digits in place of the X's.
constexpr char TEMP_SUFFIX[] = ".XXXXXX";
// How long a FIFO or a device that takes nothing is waited for once the run
// closes; until then its reader sets the pace.
constexpr int CLOSING_READER_MS = 500;

// The fields set for a new replacement of `name`; false, with the failure,
// when the name is too long.
bool start_replacement(FileReplacement *file, const char *name);
// The temporary file's name (before mkstemp), beside the file: the first
// directory_length characters of its name are its directory's.
void name_temp_file(FileReplacement *file, size_t directory_length);
// "cannot WHAT NAME: reason" in file->failure.
void set_failure_text(FileReplacement *file, const char *what, const char *reason);
// The same with an errno value's text; EAGAIN is a reader that took nothing.
void set_failure(FileReplacement *file, const char *what, int error);
// Whether the run is closing, as file_replace_closing_from's hook says.
bool run_is_closing();
// The name of the file whose replacement left the temporary file, or "" when
// it is none.
std::string replaced_name(const char *temp_name);
