// SPDX-License-Identifier: GPL-3.0-or-later
// The file system as the commands ask it: what a path is, a directory
// entered or made, whether a file may be written; and whether a stream is
// the user's terminal. A failure comes back in the system's words.
#pragma once

#include <cstdio>
#include <string>

enum class PathKind {
    missing,   // nothing under that name
    file,      // a regular file (through links)
    directory, // a directory (through links)
    other,     // a device, a FIFO, a socket
    unknown,   // it could not be looked at (error says why)
};
struct PathStatus {
    PathKind kind = PathKind::unknown;
    long long size = 0; // a file's
    std::string error;  // why it is missing or unknown
};
PathStatus path_status(const std::string &path);

// Where the file name in a path starts: past its last slash (on Windows a
// backslash and a drive's colon too), 0 when it has none.
size_t file_name_start(const std::string &path);
// The directory a path's file lies in: "." for a bare name, the root (on
// Windows a drive's root, or a drive alone) for one there.
std::string directory_of(const std::string &path);

// Makes `path` the process's current directory; false with the reason.
bool enter_directory(const std::string &path, std::string *error);

enum class MadeDirectory { made, exists, no_parent, failed };
// Makes one directory (its parents must be there); the reason on failure.
MadeDirectory make_directory(const std::string &path, std::string *error);

// Whether a file of `directory` named `path` may be written (made there, or
// replaced when it is there), as far as the system says before trying;
// false with the reason.
bool may_write_file(const std::string &directory, const std::string &path, std::string *error);

// Whether the stream (stdout, stderr) is a terminal or console, where
// binary has no place and a status line may be redrawn.
bool is_terminal(FILE *stream);
