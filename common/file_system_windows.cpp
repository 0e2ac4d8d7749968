// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_system.h"

#include <io.h>
#include <windows.h>

#include "common/windows_text.h"

PathStatus path_status(const std::string &path) {
    PathStatus status;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide_text(path).c_str(), GetFileExInfoStandard, &data)) {
        DWORD code = GetLastError();
        status.kind = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                          ? PathKind::missing
                          : PathKind::unknown;
        status.error = windows_error_text(code);
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        status.kind = PathKind::directory;
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        status.kind = PathKind::other;
    } else {
        status.kind = PathKind::file;
        status.size = (long long)data.nFileSizeHigh << 32 | data.nFileSizeLow;
    }
    return status;
}

size_t file_name_start(const std::string &path) {
    size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string directory_of(const std::string &path) {
    size_t start = file_name_start(path);
    if (start == 0) return ".";
    // The root, of a drive or not, and a drive's current directory keep
    // their last character.
    bool root = start == 1 || (start == 3 && path[1] == ':') || path[start - 1] == ':';
    return path.substr(0, root ? start : start - 1);
}

bool enter_directory(const std::string &path, std::string *error) {
    if (SetCurrentDirectoryW(wide_text(path).c_str())) return true;
    *error = windows_error_text(GetLastError());
    return false;
}

MadeDirectory make_directory(const std::string &path, std::string *error) {
    if (CreateDirectoryW(wide_text(path).c_str(), nullptr)) return MadeDirectory::made;
    DWORD code = GetLastError();
    *error = windows_error_text(code);
    return code == ERROR_ALREADY_EXISTS   ? MadeDirectory::exists
           : code == ERROR_PATH_NOT_FOUND ? MadeDirectory::no_parent
                                          : MadeDirectory::failed;
}

// A directory's right to be written is in its access list, which only the
// write itself settles: a read-only file is what is refused beforehand.
bool may_write_file(const std::string &, const std::string &path, std::string *error) {
    DWORD attributes = GetFileAttributesW(wide_text(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return true;
    *error = windows_error_text(ERROR_ACCESS_DENIED);
    return false;
}

// A console, not every character device: NUL takes binary as a file does.
bool is_terminal(FILE *stream) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}
