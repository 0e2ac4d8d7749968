// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing straight into screen: sprites, digits, rectangles, buttons and
// option marks. Pixels off the screen (x outside 0 to 319 or y outside 0 to
// 199) are skipped by every operation, read or write.
#pragma once

#include <cstdint>

// A built-in picture: pixel bytes row by row from the top; 0 to 127 is a
// colour index, 128 to 255 is transparent.
struct Sprite {
    int8_t width;
    int8_t height;
    const uint8_t *pixels;
};

extern const Sprite sprite_up_arrow;   // 7 x 7
extern const Sprite sprite_down_arrow; // 7 x 7
extern const Sprite sprite_knob;       // 8 x 5, last row transparent
extern const Sprite sprite_digit[10];  // 4 x 5 each, opaque
extern const Sprite sprite_magnifier;  // 13 x 13
extern const Sprite sprite_ok;         // 12 x 6
extern const Sprite sprite_quit;       // 19 x 6
extern const Sprite sprite_save;       // 22 x 6
extern const Sprite sprite_export;     // 33 x 6
extern const Sprite sprite_print;      // 26 x 6

// Top-left pixel at (x, y); transparent pixels leave the screen alone.
void draw_sprite(int16_t x, int16_t y, const Sprite &sprite);
// Digits 0 to 9 only; any other value draws nothing.
void draw_digit(int8_t digit, int16_t x, int16_t y);
// Three digits with leading zeros at x, x + 4 and x + 8.
void draw_number(int16_t value, int16_t x, int16_t y);
// Restore flag 0 saves the rectangle into buffer, non-zero puts it back; the
// pixel at column i, row j of the rectangle is buffer[start + i * height + j].
// Buffer bytes of pixels off the screen are left as they are.
void copy_rect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t restore,
               uint8_t *buffer, int16_t start);
void fill_rect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour);
// Body (left, top) to (right, bottom) inclusive with an outline of colour 3
// one pixel outside it; raised has light top and left edges, pressed is flat.
void draw_button(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t pressed);
// The 3 x 2 block at (x, y): colour 3 when set, colour 0 when not.
void draw_mark(int16_t x, int16_t y, uint8_t set);
