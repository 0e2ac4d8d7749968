// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/host/host_files.h"
#include "machine/host/host_files_parts.h"

#include <windows.h>

#include "common/windows_text.h"

bool read_user_file(const std::string &path, size_t limit, std::string *bytes, std::string *error) {
    // Any sharing allowed: the user's file may be replaced while it is read.
    HANDLE file = CreateFileW(wide_text(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = windows_error_text(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        *error = "it is a directory";
        return false;
    }
    bytes->clear();
    std::string reason;
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            DWORD code = GetLastError();
            if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF)
                reason = windows_error_text(code);
            break;
        }
        if (got == 0) break;
        if (!keep_read(bytes, chunk, size_t(got), limit, &reason)) break;
    }
    CloseHandle(file);
    if (reason.empty()) return true;
    *error = reason;
    return false;
}

bool host_enter_directory(const std::string &path, std::string *error) {
    if (SetCurrentDirectoryW(wide_text(path).c_str())) return true;
    *error = windows_error_text(GetLastError());
    return false;
}
