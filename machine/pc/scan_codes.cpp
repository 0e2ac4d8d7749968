// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/pc/scan_codes.h"

namespace {

// The rows of letter and digit keys, each from its first scan code.
struct KeyRow {
    // A key's code is `first` plus its index in `keys`, so the string must follow the scan codes
    // without a gap.
    uint8_t first;
    const char *keys;
};
// The digit row ends with 0, as on the keyboard: index 9 gives 0x02 + 9 = 0x0B. The codes between
// rows belong to other keys, so the ranges must not overlap.
const KeyRow ROWS[] = {
    {0x02, "1234567890"}, {0x10, "qwertyuiop"}, {0x1E, "asdfghjkl"}, {0x2C, "zxcvbnm"}};

struct KeyName {
    const char *name;
    uint8_t code;
};
// Names match whole and in lower case. "shift" means the left one; function keys are worked out in
// scan_code_named instead.
const KeyName KEY_NAMES[] = {
    {"esc", SC_ESC},        {"backspace", SC_BACKSPACE},
    {"tab", SC_TAB},        {"enter", SC_ENTER},
    {"ctrl", SC_CTRL},      {"shift", SC_LEFT_SHIFT},
    {"alt", SC_ALT},        {"space", SC_SPACE},
    {"up", SC_UP},          {"left", SC_LEFT},
    {"right", SC_RIGHT},    {"down", SC_DOWN},
    {"home", SC_HOME},      {"end", SC_END},
    {"pageup", SC_PAGE_UP}, {"pagedown", SC_PAGE_DOWN},
    {"insert", SC_INSERT},  {"delete", SC_DELETE},
    {"minus", SC_MINUS},    {"equals", SC_EQUALS},
};

} // namespace

// For 't', index 4 of the row from 0x10, the result is 0x14. Capitals and punctuation are in no
// row and give 0, which is free to mean "no key" because no row starts there.
uint8_t scan_code_of_character(char character) {
    for (const KeyRow &row : ROWS)
        for (int i = 0; row.keys[i] != '\0'; ++i)
            if (row.keys[i] == character) return uint8_t(row.first + i);
    return 0;
}

// Searches the same rows, so the two directions cannot disagree: 0x14 gives 't' again, while 0x1A,
// just past 'p', gives 0.
char character_of_scan_code(uint8_t scan_code) {
    for (const KeyRow &row : ROWS)
        for (int i = 0; row.keys[i] != '\0'; ++i)
            if (row.first + i == scan_code) return row.keys[i];
    return 0;
}

// Single letters and digits are not looked up here and give 0, as does "f" alone.
uint8_t scan_code_named(const std::string &name) {
    for (const KeyName &key : KEY_NAMES)
        if (name == key.name) return key.code;
    // f1 to f10
    if (name.size() >= 2 && name[0] == 'f') {
        int number = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
            number = number * 10 + (name[i] - '0');
            // Stopping at the first value above 10 also keeps a long run of digits from
            // overflowing `number`.
            if (number > 10) return 0;
        }
        // The test of name[1] turns away leading zeros such as "f01". "f10" gives 0x3B + 9 = 0x44;
        // an eleventh step would land on SC_NUM_LOCK, so the sum holds only up to F10.
        if (number >= 1 && name[1] != '0') return uint8_t(SC_F1 + number - 1);
    }
    return 0;
}

// USB HID keyboard usages (page 07h) to set-1 make codes: a window hands
// over the host's keys so.
constexpr uint16_t USAGE_A = 4, USAGE_Z = 29, USAGE_1 = 30, USAGE_9 = 38;
constexpr uint16_t USAGE_F1 = 58, USAGE_F10 = 67;

uint8_t scan_code_of_usb_usage(uint16_t usage) {
    // Usages run 1 to 9 and then 0, but '0' comes before '1' as a character, so 0 has its own
    // entry in KEYS. Usage 34 becomes '5', then 0x06.
    if (usage >= USAGE_1 && usage <= USAGE_9)
        return scan_code_of_character(char('1' + (usage - USAGE_1)));
    // Usages follow the alphabet and scan codes the keyboard rows, so the letter serves as the
    // go-between: usage 20 is 'q', then 0x10.
    if (usage >= USAGE_A && usage <= USAGE_Z)
        return scan_code_of_character(char('a' + (usage - USAGE_A)));
    if (usage >= USAGE_F1 && usage <= USAGE_F10) return uint8_t(SC_F1 + (usage - USAGE_F1));
    struct UsageKey {
        uint16_t usage;
        uint8_t code;
    };
    // Several usages may share a code: both Ctrl keys give SC_CTRL, and keypad digits give the
    // cursor keys' codes, so the result does not tell such keys apart. The two Shift keys keep
    // separate codes.
    static const UsageKey KEYS[] = {
        {39, scan_code_of_character('0')}, // 0
        {41, SC_ESC},                      // Escape
        {45, SC_MINUS},                    // Minus
        {46, SC_EQUALS},                   // Equals
        {42, SC_BACKSPACE},                // Backspace
        {43, SC_TAB},                      // Tab
        {47, SC_LEFT_BRACKET},             // Leftbracket
        {48, SC_RIGHT_BRACKET},            // Rightbracket
        {40, SC_ENTER},                    // Enter
        {88, SC_ENTER},                    // Kp Enter
        {224, SC_CTRL},                    // Lctrl
        {228, SC_CTRL},                    // Rctrl
        {51, SC_SEMICOLON},                // Semicolon
        {52, SC_APOSTROPHE},               // Apostrophe
        {53, SC_GRAVE},                    // Grave
        {225, SC_LEFT_SHIFT},              // Lshift
        {49, SC_BACKSLASH},                // Backslash
        {54, SC_COMMA},                    // Comma
        {55, SC_PERIOD},                   // Period
        {56, SC_SLASH},                    // Slash
        {229, SC_RIGHT_SHIFT},             // Rshift
        {85, SC_KEYPAD_STAR},              // Kp Multiply
        {226, SC_ALT},                     // Lalt
        {230, SC_ALT},                     // Ralt
        {44, SC_SPACE},                    // Space
        {57, SC_CAPS_LOCK},                // Capslock
        {83, SC_NUM_LOCK},                 // Num Lock
        {71, SC_SCROLL_LOCK},              // Scrolllock
        {74, SC_HOME},                     // Home
        {95, SC_HOME},                     // Kp 7
        {82, SC_UP},                       // Up
        {96, SC_UP},                       // Kp 8
        {75, SC_PAGE_UP},                  // Pageup
        {97, SC_PAGE_UP},                  // Kp 9
        {86, SC_KEYPAD_MINUS},             // Kp Minus
        {80, SC_LEFT},                     // Left
        {92, SC_LEFT},                     // Kp 4
        {93, SC_KEYPAD_5},                 // Kp 5
        {79, SC_RIGHT},                    // Right
        {94, SC_RIGHT},                    // Kp 6
        {87, SC_KEYPAD_PLUS},              // Kp Plus
        {77, SC_END},                      // End
        {89, SC_END},                      // Kp 1
        {81, SC_DOWN},                     // Down
        {90, SC_DOWN},                     // Kp 2
        {78, SC_PAGE_DOWN},                // Pagedown
        {91, SC_PAGE_DOWN},                // Kp 3
        {73, SC_INSERT},                   // Insert
        {98, SC_INSERT},                   // Kp 0
        {76, SC_DELETE},                   // Delete
        {99, SC_DELETE},                   // Kp Period
        {68, SC_F11},                      // F11
        {69, SC_F12},                      // F12
    };
    for (const UsageKey &entry : KEYS)
        if (entry.usage == usage) return entry.code;
    return 0;
}
