// SPDX-License-Identifier: GPL-3.0-or-later
// The host's directories for the machine itself (files the user names are
// read with common/file_reading).
#pragma once

#include <string>

// Makes `path` the process's current directory; false with the reason in
// *error.
bool host_enter_directory(const std::string &path, std::string *error);
