// SPDX-License-Identifier: GPL-3.0-or-later
#include "mouse/mouse.h"

#include <cstring>

#include "machine/mouse_driver.h"

// 16 screen-mask words, then 16 cursor-mask words, top row first; bit 15 is
// the leftmost pixel.
constexpr uint16_t arrow_masks[32] = {
    0x1FFF, 0x07FF, 0x01FF, 0x007F, 0x001F, 0x0007, 0x0003, 0x0007, 0x007F, 0x007F, 0x0C3F,
    0x1C3F, 0xBE1F, 0xFE1F, 0xFF0F, 0xFF9F, 0x0000, 0x6000, 0x7800, 0x7E00, 0x7F80, 0x7FE0,
    0x7FF8, 0x7E00, 0x7B00, 0x7300, 0x6180, 0x4180, 0x00C0, 0x00C0, 0x0060, 0x0000,
};

// The driver ANDs the screen with the first mask, then XORs in the second: in row 3, 0x8001 keeps
// the two outermost pixels and 0x2804 lights three of the blacked-out ones between.
constexpr uint16_t hourglass_masks[32] = {
    0x0000, 0x0000, 0x0000, 0x8001, 0xC003, 0xE007, 0xF00F, 0xF81F, 0xF81F, 0xF00F, 0xE007,
    0xC003, 0x8001, 0x0000, 0x0000, 0x0000, 0x0000, 0x7FFE, 0x4002, 0x2804, 0x1518, 0x0AB0,
    0x0560, 0x02C0, 0x0340, 0x06A0, 0x0DD0, 0x1BE8, 0x37F4, 0x6FFA, 0x7FFE, 0x0000,
};

// In rows 3 to 6, 0x1E3F keeps columns 3 to 6, so the screen shows through the lens; rows 13 to 15
// change nothing.
constexpr uint16_t magnifier_masks[32] = {
    0xE1FF, 0xC0FF, 0x807F, 0x1E3F, 0x1E3F, 0x1E3F, 0x1E3F, 0x803F, 0xC01F, 0xE00F, 0xFF0F,
    0xFF8F, 0xFFDF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x1E00, 0x2100, 0x4080, 0x4080, 0x4080,
    0x4080, 0x2180, 0x1FC0, 0x00E0, 0x0060, 0x0020, 0x0000, 0x0000, 0x0000, 0x0000,
};

void mouse_show() {
    mouse_driver_show_pointer();
}

void mouse_hide() {
    mouse_driver_hide_pointer();
}

// Each read is a fresh driver call (AX=3).
static void read_driver(uint16_t *buttons, int16_t *x, int16_t *y) {
    mouse_driver_get_position(buttons, x, y);
}

// A position takes two calls, so the mouse may move between mouse_x and mouse_y.
int16_t mouse_x() {
    uint16_t buttons;
    int16_t x, y;
    read_driver(&buttons, &x, &y);
    return x;
}

int16_t mouse_y() {
    uint16_t buttons;
    int16_t x, y;
    read_driver(&buttons, &x, &y);
    return y;
}

int16_t mouse_left() {
    uint16_t buttons;
    int16_t x, y;
    read_driver(&buttons, &x, &y);
    return int16_t(buttons & 1);
}

int16_t mouse_right() {
    uint16_t buttons;
    int16_t x, y;
    read_driver(&buttons, &x, &y);
    // With both buttons held, buttons is 3 and each button function returns 1.
    return int16_t((buttons >> 1) & 1);
}

void set_cursor_shape(int16_t shape) {
    // An unlisted shape copies nothing, and zero screen masks black out the whole 16 x 16 square
    // rather than hide the pointer.
    uint16_t block[32] = {};
    if (shape == CURSOR_ARROW) std::memcpy(block, arrow_masks, sizeof block);
    if (shape == CURSOR_BUSY) std::memcpy(block, hourglass_masks, sizeof block);
    if (shape == CURSOR_MAGNIFIER) std::memcpy(block, magnifier_masks, sizeof block);
    mouse_driver_set_graphics_cursor(0, 0, block);
}
