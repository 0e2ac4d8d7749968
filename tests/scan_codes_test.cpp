// SPDX-License-Identifier: GPL-3.0-or-later
// The host's keys, as SDL names them, reach the PC as its keyboard's set-1
// codes: SDL's scancodes are the USB usages the window hands over.
#include <SDL_keyboard.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "machine/pc/scan_codes.h"

namespace {

// A table pairs SDL scancodes with the set-1 code the PC side must give, and one loop runs each
// pair through scan_code_of_usb_usage. A second loop feeds it keys with no counterpart and expects
// 0, so 0 means "no key" and can't serve as a real code. Several host keys may share one code: the
// arrow block and the keypad fold together, as do the left and right Ctrl and Alt keys. The checks
// are EXPECTs that print SDL's key name, so a single run reports all wrong keys.
TEST(ScanCodeTest, HostKeysBecomeTheSetOneCodesOfThePcKeyboard) {
    struct Case {
        // Narrowed to 16 bits at the call, since SDL numbers these keys by their USB keyboard
        // usage; no translation table stands between the two.
        SDL_Scancode host;
        // The code for the key going down, without the release bit 0x80. Rows with a bare number,
        // such as A at 0x1E or F10 at 0x44, pin the mapping independently of the SC_ constants.
        uint8_t code;
    } cases[] = {
        {SDL_SCANCODE_0, scan_code_of_character('0')},
        {SDL_SCANCODE_ESCAPE, SC_ESC},
        {SDL_SCANCODE_MINUS, SC_MINUS},
        {SDL_SCANCODE_EQUALS, SC_EQUALS},
        {SDL_SCANCODE_BACKSPACE, SC_BACKSPACE},
        {SDL_SCANCODE_TAB, SC_TAB},
        {SDL_SCANCODE_LEFTBRACKET, SC_LEFT_BRACKET},
        {SDL_SCANCODE_RIGHTBRACKET, SC_RIGHT_BRACKET},
        {SDL_SCANCODE_RETURN, SC_ENTER},
        {SDL_SCANCODE_KP_ENTER, SC_ENTER},
        {SDL_SCANCODE_LCTRL, SC_CTRL},
        {SDL_SCANCODE_RCTRL, SC_CTRL},
        {SDL_SCANCODE_SEMICOLON, SC_SEMICOLON},
        {SDL_SCANCODE_APOSTROPHE, SC_APOSTROPHE},
        {SDL_SCANCODE_GRAVE, SC_GRAVE},
        {SDL_SCANCODE_LSHIFT, SC_LEFT_SHIFT},
        {SDL_SCANCODE_BACKSLASH, SC_BACKSLASH},
        {SDL_SCANCODE_COMMA, SC_COMMA},
        {SDL_SCANCODE_PERIOD, SC_PERIOD},
        {SDL_SCANCODE_SLASH, SC_SLASH},
        {SDL_SCANCODE_RSHIFT, SC_RIGHT_SHIFT},
        {SDL_SCANCODE_KP_MULTIPLY, SC_KEYPAD_STAR},
        {SDL_SCANCODE_LALT, SC_ALT},
        {SDL_SCANCODE_RALT, SC_ALT},
        {SDL_SCANCODE_SPACE, SC_SPACE},
        {SDL_SCANCODE_CAPSLOCK, SC_CAPS_LOCK},
        {SDL_SCANCODE_NUMLOCKCLEAR, SC_NUM_LOCK},
        {SDL_SCANCODE_SCROLLLOCK, SC_SCROLL_LOCK},
        {SDL_SCANCODE_HOME, SC_HOME},
        {SDL_SCANCODE_KP_7, SC_HOME},
        {SDL_SCANCODE_UP, SC_UP},
        {SDL_SCANCODE_KP_8, SC_UP},
        {SDL_SCANCODE_PAGEUP, SC_PAGE_UP},
        {SDL_SCANCODE_KP_9, SC_PAGE_UP},
        {SDL_SCANCODE_KP_MINUS, SC_KEYPAD_MINUS},
        {SDL_SCANCODE_LEFT, SC_LEFT},
        {SDL_SCANCODE_KP_4, SC_LEFT},
        {SDL_SCANCODE_KP_5, SC_KEYPAD_5},
        {SDL_SCANCODE_RIGHT, SC_RIGHT},
        {SDL_SCANCODE_KP_6, SC_RIGHT},
        {SDL_SCANCODE_KP_PLUS, SC_KEYPAD_PLUS},
        {SDL_SCANCODE_END, SC_END},
        {SDL_SCANCODE_KP_1, SC_END},
        {SDL_SCANCODE_DOWN, SC_DOWN},
        {SDL_SCANCODE_KP_2, SC_DOWN},
        {SDL_SCANCODE_PAGEDOWN, SC_PAGE_DOWN},
        {SDL_SCANCODE_KP_3, SC_PAGE_DOWN},
        {SDL_SCANCODE_INSERT, SC_INSERT},
        {SDL_SCANCODE_KP_0, SC_INSERT},
        {SDL_SCANCODE_DELETE, SC_DELETE},
        {SDL_SCANCODE_KP_PERIOD, SC_DELETE},
        {SDL_SCANCODE_F11, SC_F11},
        {SDL_SCANCODE_F12, SC_F12},
        {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_9, 0x0A},
        {SDL_SCANCODE_F1, SC_F1},
        {SDL_SCANCODE_F10, 0x44},
    };
    // Taken by reference, as the table is local and outlives the loop. SDL_SCANCODE_KP_7 and
    // SDL_SCANCODE_HOME, for instance, must both come out as SC_HOME.
    for (const Case &c : cases)
        EXPECT_EQ(scan_code_of_usb_usage(uint16_t(c.host)), c.code) << SDL_GetScancodeName(c.host);
    // Keys the PC's keyboard does not have are not heard.
    for (SDL_Scancode none : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_LGUI, SDL_SCANCODE_F13,
                              SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_KP_DIVIDE})
        EXPECT_EQ(scan_code_of_usb_usage(uint16_t(none)), 0) << SDL_GetScancodeName(none);
}

} // namespace
