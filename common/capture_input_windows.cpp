// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/capture_input.h"

#include <windows.h>

#include "common/windows_text.h"

namespace {

// How often a pipe with nothing in it is looked at again while waiting.
constexpr DWORD PIPE_LOOK_MS = 2;

HANDLE handle_of(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Whether a read of the pipe would find bytes or its end at once.
bool pipe_ready(HANDLE pipe) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) return true;
    return waiting > 0;
}

} // namespace

bool CaptureInput::open(const std::string &path, bool no_wait, std::string *error) {
    close();
    HANDLE file;
    if (path == "-") {
        file = GetStdHandle(STD_INPUT_HANDLE);
        if (file == nullptr || file == INVALID_HANDLE_VALUE) {
            *error = "there is no standard input";
            return false;
        }
        owned = false;
    } else {
        // Shared as every reader here shares, so that a writer may replace
        // the file meanwhile.
        file = CreateFileW(wide_text(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            *error = windows_error_text(GetLastError());
            return false;
        }
        owned = true;
    }
    handle = reinterpret_cast<intptr_t>(file);
    DWORD type = GetFileType(file);
    is_regular = type == FILE_TYPE_DISK;
    is_pipe = type == FILE_TYPE_PIPE;
    never_block = no_wait;
    return true;
}

bool CaptureInput::wait(int timeout_ms) const {
    HANDLE file = handle_of(handle);
    if (!is_pipe) {
        if (is_regular) return true;
        // A console: its input's events.
        return WaitForSingleObject(file, timeout_ms < 0 ? INFINITE : DWORD(timeout_ms)) ==
               WAIT_OBJECT_0;
    }
    ULONGLONG end = GetTickCount64() + ULONGLONG(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        if (pipe_ready(file)) return true;
        if (timeout_ms >= 0 && GetTickCount64() >= end) return false;
        Sleep(PIPE_LOOK_MS);
    }
}

long CaptureInput::read(char *buffer, size_t size, std::string *error) {
    HANDLE file = handle_of(handle);
    if (never_block && is_pipe && !pipe_ready(file)) return CAPTURE_INPUT_NOTHING_YET;
    DWORD got = 0;
    if (ReadFile(file, buffer, DWORD(size), &got, nullptr)) return long(got);
    DWORD failure = GetLastError();
    // A pipe whose writer closed has ended.
    if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return 0;
    *error = windows_error_text(failure);
    return CAPTURE_INPUT_FAILED;
}

bool CaptureInput::rewind() {
    LARGE_INTEGER start{};
    return SetFilePointerEx(handle_of(handle), start, nullptr, FILE_BEGIN) != 0;
}

void CaptureInput::close() {
    if (handle != -1 && owned) CloseHandle(handle_of(handle));
    handle = -1;
    is_regular = is_pipe = false;
    owned = true;
}
