// SPDX-License-Identifier: GPL-3.0-or-later
#include "machine/video.h"
#include "screen/screen.h"

// Takes the frame buffer's address once and plots tile lines through it, clipping y per line and x
// per pixel: x = -3 still draws columns 0 to 4.
uint8_t *const screen = video_segment_a000();

void plot_tile_line(uint8_t low, uint8_t high, int16_t x, int16_t y) {
    if (y < 0 || y >= SCREEN_HEIGHT) return;
    uint8_t *row = screen + SCREEN_WIDTH * y;
    for (int i = 0; i < 8; ++i) {
        int column = x + i;
        if (column < 0 || column >= SCREEN_WIDTH) continue;
        int bit = 7 - i;
        row[column] = uint8_t(((high >> bit) & 1) << 1 | ((low >> bit) & 1));
    }
}
