#include "machine/pc/scan_codes.h"

namespace {

// The rows of letter and digit keys, each from its first scan code.
struct KeyRow {
    uint8_t first;
    const char *keys;
};
const KeyRow ROWS[] = {
    {0x02, "1234567890"}, {0x10, "qwertyuiop"}, {0x1E, "asdfghjkl"}, {0x2C, "zxcvbnm"}};

struct KeyName {
    const char *name;
    uint8_t code;
};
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

uint8_t scan_code_of_character(char character) {
    for (const KeyRow &row : ROWS)
        for (int i = 0; row.keys[i] != '\0'; ++i)
            if (row.keys[i] == character) return uint8_t(row.first + i);
    return 0;
}

char character_of_scan_code(uint8_t scan_code) {
    for (const KeyRow &row : ROWS)
        for (int i = 0; row.keys[i] != '\0'; ++i)
            if (row.first + i == scan_code) return row.keys[i];
    return 0;
}

uint8_t scan_code_named(const std::string &name) {
    for (const KeyName &key : KEY_NAMES)
        if (name == key.name) return key.code;
    // f1 to f10
    if (name.size() >= 2 && name[0] == 'f') {
        int number = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
            number = number * 10 + (name[i] - '0');
            if (number > 10) return 0;
        }
        if (number >= 1 && name[1] != '0') return uint8_t(SC_F1 + number - 1);
    }
    return 0;
}
