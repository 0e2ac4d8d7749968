// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_files.h"

#include <windows.h>

#include "common/windows_text.h"

// Converts the path to wide text for the Windows call, and turns the call's last error into the
// reason.
bool host_enter_directory(const std::string &path, std::string *error) {
    if (SetCurrentDirectoryW(wide_text(path).c_str())) return true;
    *error = windows_error_text(GetLastError());
    return false;
}
