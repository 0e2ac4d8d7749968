// SPDX-License-Identifier: GPL-3.0-or-later
// Files the user names for the machine itself (a script, a picture for the
// simulated Game Boy), read whole from the host.
#pragma once

#include <cstddef>
#include <string>

// Reads at most `limit` bytes of the file into *bytes. False with the reason
// in *error when it cannot be read, is a directory, or holds more.
bool read_user_file(const std::string &path, size_t limit, std::string *bytes, std::string *error);
// Makes `path` the process's current directory; false with the reason in
// *error.
bool host_enter_directory(const std::string &path, std::string *error);
