// SPDX-License-Identifier: GPL-3.0-or-later
// The mode 13h frame buffer and the tile line shared by the live view and
// the picture view.
#pragma once

#include <cstdint>

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;

// 320 x 200 colour indices in video memory, pixel (x, y) at x + 320 y.
extern uint8_t *const screen;

// Pixels (x, y) to (x + 7, y): pixel i takes bit 7 - i of each plane and
// gets colour (high bit << 1) | low bit. Pixels off the screen are skipped.
void plot_tile_line(uint8_t low, uint8_t high, int16_t x, int16_t y);
