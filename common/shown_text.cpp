// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/shown_text.h"

#include <cstdio>

namespace {

// The bytes of the UTF-8 character at `at`, or 0 when none starts there.
size_t character_length(const std::string &text, size_t at) {
    // Bytes 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only start overlong
    // forms, so none of them counts as a start.
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80   ? 1
                    : lead < 0xC2 ? 0
                    : lead < 0xE0 ? 2
                    : lead < 0xF0 ? 3
                    : lead < 0xF5 ? 4
                                  : 0;
    // A character cut off by the end of the text counts as none, which also keeps the loop below
    // within the text.
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    return length;
}

bool is_control(const std::string &text, size_t at, size_t length) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    if (length == 1) return lead < 0x20 || lead == 0x7F;
    // U+0080 to U+009F.
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

} // namespace

std::string shown_line(const std::string &line) {
    std::string shown;
    size_t at = 0;
    while (at < line.size()) {
        size_t length = character_length(line, at);
        if (length != 0 && !is_control(line, at, length)) {
            shown.append(line, at, length);
            at += length;
            continue;
        }
        // A byte that starts no character is escaped alone and decoding resumes at the next one. A
        // control character has all its bytes escaped: C2 85 becomes "\xC2\x85".
        for (size_t end = at + (length == 0 ? 1 : length); at < end; ++at) {
            // Room for the backslash, the x, two digits and the closing null.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X",
                          unsigned(static_cast<unsigned char>(line[at])));
            shown += escape;
        }
    }
    return shown;
}
