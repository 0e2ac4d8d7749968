// SPDX-License-Identifier: GPL-3.0-or-later
// What each OS's data_directories file gives the shared one.
#pragma once

#include <string>
#include <vector>

// The directories searched after the current one, worked out once.
std::vector<std::string> data_search_list();
// Whether anything is there under the name (a link is not followed).
bool data_path_exists(const std::string &path);
// The current directory, "" when it cannot be said.
std::string data_current_directory();
