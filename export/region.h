// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces shared by the export writers: the slot file name, reading the
// region's pixels from outdata, little-endian fields.
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/state.h"
#include "machine/console.h"

constexpr int EXPORT_NAME_SIZE = 24;

inline void export_file_name(char *name, int16_t slot, const char *extension) {
    std::snprintf(name, EXPORT_NAME_SIZE, "%s%03i%s", "GBPIC", slot, extension);
}

// The regions handed to the writers lie inside outdata, in whole tile
// columns. One that does not (a caller's fault) is refused with a message
// rather than read past the buffer.
inline bool region_inside_outdata(const char *name, int x0, int y0, int width, int height) {
    int tile_rows = (height + 7) / 8;
    bool inside = x0 >= 0 && y0 >= 0 && width > 0 && width % 8 == 0 && x0 * 8 + width <= 160 &&
                  height >= 0 && (y0 + tile_rows) * TILE_ROW_BYTES <= OUTDATA_SIZE;
    if (!inside)
        console_error("pixor: %s not written: the region %ix%i at tile (%i, %i) lies outside "
                      "the picture buffer\n",
                      name, width, height, x0, y0);
    return inside;
}

// Offset in outdata of the low-plane byte of line y of the region, in its
// first tile column; the high-plane byte follows it.
inline int region_line_start(int x0, int y0, int y) {
    return (y0 + y / 8) * TILE_ROW_BYTES + x0 * TILE_BYTES + (y % 8) * 2;
}

// Colour index of the pixel under mask in the tile line at position.
inline uint8_t tile_line_pixel(int position, uint8_t mask) {
    return uint8_t(((outdata[position] & mask) ? 1 : 0) + ((outdata[position + 1] & mask) ? 2 : 0));
}

// Colour indices of line y of the region, left to right, into line[0..width).
inline void read_region_line(int x0, int y0, int y, int width, uint8_t *line) {
    int position = region_line_start(x0, y0, y);
    uint8_t mask = 0x80;
    for (int x = 0; x < width; ++x) {
        line[x] = tile_line_pixel(position, mask);
        mask >>= 1;
        if (mask == 0) {
            mask = 0x80;
            position += TILE_BYTES;
        }
    }
}

inline void put16(uint8_t *field, uint32_t value) {
    field[0] = uint8_t(value);
    field[1] = uint8_t(value >> 8);
}

inline void put32(uint8_t *field, uint32_t value) {
    put16(field, value);
    put16(field + 2, value >> 16);
}
