// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/windows_text.h"

#include <cerrno>
#include <windows.h>

// Text crosses between UTF-8 and UTF-16 in two calls: the first, given no output buffer, only
// returns the length, and the second fills a string of exactly that size. The source length is
// passed explicitly, so no terminator is counted and zeros inside the text survive. System error
// messages take the same route to UTF-8, while error codes become errno values through a plain
// switch.
std::wstring wide_text(const std::string &text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string utf8_text(const std::wstring &text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string narrow(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::string windows_error_text(unsigned long code) {
    wchar_t *words = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in words, hence the cast.
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&words), 0, nullptr);
    // Without a message words stays null, which LocalFree accepts, and code 99999 gives "error
    // 99999".
    std::string text =
        length > 0 ? utf8_text(std::wstring(words, length)) : "error " + std::to_string(code);
    LocalFree(words);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text;
}

int windows_errno(unsigned long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    // Unlisted codes end here, 0 included, so call this only after a failure.
    default:
        return EIO;
    }
}
