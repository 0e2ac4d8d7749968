// The font of text mode and of the BIOS teletype: 5 x 8 glyphs, row 7 for
// descenders; bit 4 of a row byte is the leftmost pixel. Characters
// outside 32-126 are shown as a hollow box.
#pragma once

#include <cstdint>

const uint8_t *font_glyph(uint8_t character);
