// SPDX-License-Identifier: GPL-3.0-or-later
// The PC keyboard's set-1 scan codes: make codes, a release adds
// SCAN_RELEASE (machine/keyboard.h). Cursor keys and the block above them
// give the keypad's codes, without the E0 prefix.
#pragma once

#include <cstdint>
#include <string>

#include "machine/keyboard.h"
#include "machine/pc/hands.h"

enum ScanCode : uint8_t {
    SC_ESC = 0x01,
    SC_MINUS = 0x0C,
    SC_EQUALS = 0x0D,
    SC_BACKSPACE = 0x0E,
    SC_TAB = 0x0F,
    SC_LEFT_BRACKET = 0x1A,
    SC_RIGHT_BRACKET = 0x1B,
    SC_ENTER = 0x1C,
    SC_CTRL = 0x1D,
    SC_SEMICOLON = 0x27,
    SC_APOSTROPHE = 0x28,
    SC_GRAVE = 0x29,
    SC_LEFT_SHIFT = 0x2A,
    SC_BACKSLASH = 0x2B,
    SC_COMMA = 0x33,
    SC_PERIOD = 0x34,
    SC_SLASH = 0x35,
    SC_RIGHT_SHIFT = 0x36,
    SC_KEYPAD_STAR = 0x37,
    SC_ALT = 0x38,
    SC_SPACE = SCAN_SPACE,
    SC_CAPS_LOCK = 0x3A,
    SC_F1 = 0x3B, // to F10 at 0x44
    SC_NUM_LOCK = 0x45,
    SC_SCROLL_LOCK = 0x46,
    SC_HOME = 0x47,
    SC_UP = 0x48,
    SC_PAGE_UP = 0x49,
    SC_KEYPAD_MINUS = 0x4A,
    SC_LEFT = 0x4B,
    SC_KEYPAD_5 = 0x4C,
    SC_RIGHT = 0x4D,
    SC_KEYPAD_PLUS = 0x4E,
    SC_END = 0x4F,
    SC_DOWN = 0x50,
    SC_PAGE_DOWN = 0x51,
    SC_INSERT = 0x52,
    SC_DELETE = 0x53,
    SC_F11 = 0x57,
    SC_F12 = 0x58,
};

// The character of a letter or digit key's scan code, or 0
// (scan_code_of_character in machine/pc/hands.h is the other way).
char character_of_scan_code(uint8_t scan_code);
