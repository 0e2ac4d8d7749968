// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_reading.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "common/windows_text.h"

BoundedFile::~BoundedFile() {
    if (descriptor >= 0) _close(descriptor);
}

// Standard input has no name on Windows: it gets one that no file may have.
const char STANDARD_INPUT_PATH[] = "<standard input>";

bool BoundedFile::open(const std::string &path, size_t most, std::string *error) {
    // Shared as every reader here shares, so that a writer may replace the
    // file meanwhile; a directory is opened too, to be told as one.
    HANDLE file = INVALID_HANDLE_VALUE;
    if (path == STANDARD_INPUT_PATH)
        DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE), GetCurrentProcess(),
                        &file, 0, FALSE, DUPLICATE_SAME_ACCESS);
    else
        file = CreateFileW(wide_text(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        *error = windows_error_text(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool disk = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
    if (disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        *error = "it is a directory";
        return false;
    }
    descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        *error = "cannot read it";
        return false;
    }
    limit = most;
    if (disk)
        regular_size = static_cast<long long>(
            (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return true;
}

long BoundedFile::read_some(char *buffer, size_t size, std::string *error) {
    DWORD got = 0;
    if (ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), buffer, DWORD(size), &got,
                 nullptr))
        return long(got);
    DWORD failure = GetLastError();
    // A pipe whose writer closed has ended.
    if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return 0;
    *error = windows_error_text(failure);
    return -1;
}
