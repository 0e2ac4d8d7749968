// SPDX-License-Identifier: GPL-3.0-or-later
// Where the machine finds the program's data files that are not in the
// current directory, read-only, as a DOS search path would: the installed
// data directory beside the executable (PREFIX/bin/pixor reads
// PREFIX/share/pixor), or for a run from the build tree the source tree's
// data/. And the user's album directory.
#pragma once

#include <string>
#include <vector>

// The directories searched after the current one, in order.
const std::vector<std::string> &data_directories();
// The path by which `name` (a bare file name) opens: itself when it is in
// the current directory, else the first data directory's copy; "" when it
// is nowhere.
std::string find_data_file(const std::string &name);
// "the current directory (/home/...), /usr/share/pixor", for a line that
// says where a file was looked for.
std::string data_search_places();
// $XDG_DATA_HOME/pixor, by default ~/.local/share/pixor, made when missing
// (its parents too); on Windows %LOCALAPPDATA%\pixor. False with the reason.
bool make_user_album_directory(std::string *directory, std::string *error);
// That directory as a user writes it: "~/.local/share/pixor",
// "%LOCALAPPDATA%\pixor".
extern const char USER_ALBUM_PLACE[];
// How --help tells of --user-album and that directory: the end of a
// sentence, line breaks and indent included.
extern const char USER_ALBUM_HELP[];
