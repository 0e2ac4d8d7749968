#include "machine/video.h"
#include "screen/screen.h"

uint8_t *const screen = video_segment_a000();

void plot_tile_line(uint8_t low, uint8_t high, int16_t x, int16_t y) {
    uint8_t *pixel = screen + x + SCREEN_WIDTH * y;
    for (int i = 0; i < 8; ++i) {
        int bit = 7 - i;
        pixel[i] = uint8_t(((high >> bit) & 1) << 1 | ((low >> bit) & 1));
    }
}
