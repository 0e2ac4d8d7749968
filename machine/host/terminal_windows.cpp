// SPDX-License-Identifier: GPL-3.0-or-later
// The console's input, a key at a time: line input and echo off, each key
// read from the console's input records.
#include "machine/host/terminal.h"

#include <atomic>
#include <cstdlib>
#include <windows.h>

namespace {

HANDLE input = nullptr;
DWORD saved_mode = 0;
std::atomic<bool> raw{false};

} // namespace

void terminal_restore_now() {
    if (raw) SetConsoleMode(input, saved_mode);
}

bool terminal_raw_begin() {
    input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &saved_mode))
        return false;
    static bool exit_registered = false;
    if (!exit_registered) std::atexit(terminal_restore_now);
    exit_registered = true;
    raw = true;
    SetConsoleMode(input, saved_mode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    return true;
}

void terminal_raw_end() {
    SetConsoleMode(input, saved_mode);
    raw = false;
}

int terminal_read_key(int timeout_ms) {
    if (WaitForSingleObject(input, DWORD(timeout_ms)) != WAIT_OBJECT_0) return TERMINAL_NOTHING;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputA(input, &record, 1, &got) || got == 0) return TERMINAL_GONE;
    // Key releases, the mouse and the window's size are no keys.
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown ||
        record.Event.KeyEvent.uChar.AsciiChar == 0)
        return TERMINAL_NOTHING;
    return static_cast<unsigned char>(record.Event.KeyEvent.uChar.AsciiChar);
}
