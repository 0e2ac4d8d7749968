// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures between the album's tiles and rows of shades.
#include <algorithm>
#include <cstring>

#include "album/tool.h"
#include "app/state.h"
#include "export/region.h"

// Converts between a Picture, with one byte a pixel holding its shade, and the tiles in the shared
// buffer outdata, with two bits a pixel. A caller gets the line count from a byte count, in whole
// tile rows, and reads that many lines out. The way back overwrites outdata and sets picture_size
// to match.
int whole_lines(unsigned size) {
    return int(std::min<unsigned>(size, OUTDATA_SIZE) / TILE_ROW_BYTES) * TILE_LINES;
}

Picture picture_from_outdata(int lines) {
    Picture picture;
    picture.lines = lines;
    picture.shades.resize(size_t(lines) * PICTURE_WIDTH);
    for (int y = 0; y < lines; ++y)
        read_region_line(0, 0, y, PICTURE_WIDTH, picture.shades.data() + y * PICTURE_WIDTH);
    return picture;
}

void picture_to_outdata(const Picture &picture) {
    int tile_rows = (picture.lines + TILE_LINES - 1) / TILE_LINES;
    // Pixels are only ORed in below, so old bits must go first. This also fills up the last tile
    // row with shade 0.
    std::memset(outdata, 0, size_t(tile_rows) * TILE_ROW_BYTES);
    for (int y = 0; y < picture.lines; ++y) {
        const uint8_t *line = picture.shades.data() + y * PICTURE_WIDTH;
        int position = region_line_start(0, 0, y);
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            // The leftmost pixel is the top bit: x = 10 gives 0x80 >> 2 = 0x20 in the second tile.
            uint8_t mask = uint8_t(0x80 >> (x % 8));
            int at = position + x / 8 * TILE_BYTES;
            if (line[x] & 1) outdata[at] |= mask;
            if (line[x] & 2) outdata[at + 1] |= mask;
        }
    }
    picture_size = int16_t(tile_rows * TILE_ROW_BYTES);
}

void enlarge_line(const Picture &picture, int y, int scale, uint8_t *line) {
    const uint8_t *shades = picture.shades.data() + size_t(y) * size_t(picture.width);
    for (int x = 0; x < picture.width * scale; ++x) line[x] = shades[x / scale];
}
