// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input has no name on Windows: it is given one that no file may
// have.
#include "common/file_reading.h"

#include <cstring>
#include <windows.h>

#include "common/windows_text.h"

const char STANDARD_INPUT_PATH[] = "<standard input>";

namespace {

HANDLE handle_of(intptr_t descriptor) {
    return reinterpret_cast<HANDLE>(descriptor);
}

} // namespace

BoundedFile::~BoundedFile() {
    if (descriptor != -1) CloseHandle(handle_of(descriptor));
}

bool BoundedFile::open(const std::string &path, size_t most, std::string *error) {
    HANDLE handle;
    if (path == STANDARD_INPUT_PATH) {
        if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE),
                             GetCurrentProcess(), &handle, 0, FALSE, DUPLICATE_SAME_ACCESS))
            handle = INVALID_HANDLE_VALUE;
    } else {
        DWORD attributes = GetFileAttributesW(wide_text(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            *error = "it is a directory";
            return false;
        }
        // Any other program may replace or remove the file meanwhile, as on
        // Linux.
        handle = CreateFileW(wide_text(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        *error = windows_error_text(GetLastError());
        return false;
    }
    descriptor = reinterpret_cast<intptr_t>(handle);
    limit = most;
    LARGE_INTEGER size;
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size))
        regular_size = size.QuadPart;
    return true;
}

long BoundedFile::read_some(char *into, size_t size, std::string *error) {
    DWORD got = 0;
    if (ReadFile(handle_of(descriptor), into, DWORD(size), &got, nullptr)) return long(got);
    DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0; // the writer closed
    *error = windows_error_text(code);
    return -1;
}
