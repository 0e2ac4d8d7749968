// SPDX-License-Identifier: GPL-3.0-or-later
// The font of text mode and of the BIOS teletype: 5 x 8 glyphs, row 7 for
// descenders; bit 4 of a row byte is the leftmost pixel. Characters
// outside 32-126 are shown as a hollow box.
#pragma once

#include <cstdint>

const uint8_t *font_glyph(uint8_t character);

// A glyph is shown in a cell of FONT_CELL x FONT_CELL pixels, its five
// columns at 1-5, so that neighbouring characters stand apart.
constexpr int FONT_CELL = 8;
// True when pixel (x, y) of the character's cell is lit.
bool font_cell_lit(uint8_t character, int x, int y);
