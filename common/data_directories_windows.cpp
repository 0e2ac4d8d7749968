// SPDX-License-Identifier: GPL-3.0-or-later
// On Windows the data files lie beside the executable, as the installer
// puts them (and the build copies them).
#include "common/data_directories.h"
#include "common/data_directories_parts.h"

#include <cstdlib>
#include <windows.h>

#include "common/windows_text.h"

// Takes the executable's own directory as the one place to search, and makes the album directory
// under the user's local application data. Paths are wide strings at the Windows calls and UTF-8
// elsewhere.
std::vector<std::string> data_search_list() {
    std::wstring executable(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, executable.data(), DWORD(executable.size()));
        if (length == 0) return {};
        // A truncated path returns the full buffer size, so only a smaller length means it fitted;
        // otherwise the buffer doubles, 260 to 520, and the call is repeated.
        if (length < executable.size()) {
            executable.resize(length);
            break;
        }
        executable.resize(executable.size() * 2);
    }
    std::string directory = utf8_text(executable);
    directory.erase(directory.find_last_of("\\/"));
    return {directory};
}

bool data_path_exists(const std::string &path) {
    return GetFileAttributesW(wide_text(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string data_current_directory() {
    DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring here(length, L'\0');
    // Asked with size 0, the call counts the terminating null; a successful copy does not. For
    // C:\a that is 5, then 4, and a mismatch gives "".
    if (length == 0 || GetCurrentDirectoryW(length, here.data()) != length - 1) return "";
    here.resize(length - 1);
    return utf8_text(here);
}

const char USER_ALBUM_PLACE[] = "%LOCALAPPDATA%\\pixor";

const char USER_ALBUM_HELP[] =
    "  --user-album in the user's album directory (%LOCALAPPDATA%\\pixor), made\n"
    "  when missing.\n";

bool make_user_album_directory(std::string *directory, std::string *error) {
    const wchar_t *local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || *local == L'\0') {
        *error = "--user-album: LOCALAPPDATA is not set";
        return false;
    }
    *directory = utf8_text(local) + "\\pixor";
    // Makes the last component only: a missing parent ends in the error below.
    if (CreateDirectoryW(wide_text(*directory).c_str(), nullptr) ||
        GetLastError() == ERROR_ALREADY_EXISTS)
        return true;
    *error = "cannot make " + *directory + ": " + windows_error_text(GetLastError());
    return false;
}
