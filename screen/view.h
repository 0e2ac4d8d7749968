// SPDX-License-Identifier: GPL-3.0-or-later
// The picture view, x 80 to 239 and y 32 to 175 (20 x 18 tiles), and the
// magnifier's place on the album strip under it.
#pragma once

#include <cstdint>

constexpr int VIEW_X = 80;
constexpr int VIEW_Y = 32;
constexpr int VIEW_WIDTH = 160;
constexpr int VIEW_HEIGHT = 144;

// Draws count bytes of outdata from start as tile lines, 20 tiles to a tile
// row, the first tile row at y = top. count is cut to picture_size (start is
// not taken into account); a byte pair that would reach past the end of
// outdata ends the drawing.
void draw_picture(int16_t start, int16_t count, int16_t top);
// Direction 1 moves the view's contents down one tile row, any other value
// up one; the tile row left free is cleared to colour 0.
void scroll_view(uint8_t direction);
// With from_mouse 1, slot becomes the strip cell under the mouse (x 80 to
// 239, y 170 to 182 the first row, 183 to 199 the second); then x and y
// become the magnifier's top-left corner for slot.
void album_cursor(int16_t &slot, int16_t &x, int16_t &y, int16_t mouse_x, int16_t mouse_y,
                  uint8_t from_mouse);
