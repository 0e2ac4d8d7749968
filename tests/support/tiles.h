// SPDX-License-Identifier: GPL-3.0-or-later
// The tile layout the tests read pictures with: 20 tiles to a tile row of
// 320 bytes, 16 bytes a tile, a byte pair a tile line (low plane, then
// high plane), bit 7 the leftmost pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Offset of the low-plane byte of the tile line holding pixel (x, y).
inline size_t tile_line_offset(int x, int y) {
    return size_t((y / 8) * 320 + (x / 8) * 16 + (y % 8) * 2);
}

// The colour index 0-3 of pixel (x, y).
inline int tile_pixel(const uint8_t *tiles, int x, int y) {
    size_t offset = tile_line_offset(x, y);
    int bit = 7 - x % 8;
    return ((tiles[offset] >> bit) & 1) | (((tiles[offset + 1] >> bit) & 1) << 1);
}

inline int tile_pixel(const std::vector<uint8_t> &tiles, int x, int y) {
    return tile_pixel(tiles.data(), x, y);
}
