// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/draw.h"

#include "screen/screen.h"

// x needs its own test: x = 320 in row 0 is offset 320, inside the array, and would appear at the
// start of row 1.
static bool on_screen(int x, int y) {
    return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
}

static void put_pixel(int x, int y, uint8_t colour) {
    if (on_screen(x, y)) screen[x + SCREEN_WIDTH * y] = colour;
}

// Values from 128 up are transparent. The source pointer also advances over skipped pixels, so
// clipping at an edge does not shift the rest.
void draw_sprite(int16_t x, int16_t y, const Sprite &sprite) {
    const uint8_t *pixel = sprite.pixels;
    for (int j = 0; j < sprite.height; ++j)
        for (int i = 0; i < sprite.width; ++i, ++pixel)
            if (*pixel < 128) put_pixel(x + i, y + j, *pixel);
}

void draw_digit(int8_t digit, int16_t x, int16_t y) {
    if (digit >= 0 && digit <= 9) draw_sprite(x, y, sprite_digit[digit]);
}

// A place value outside 0 to 9 (from a value outside 0 to 999) must not
// wrap into a digit on its way to 8 bits.
static int8_t digit_of(int place_value) {
    // The -1 makes draw_digit draw nothing; a plain cast would turn 25700 / 100 = 257 into the
    // digit 1.
    return place_value >= 0 && place_value <= 9 ? int8_t(place_value) : int8_t(-1);
}

// Leading zeros are drawn: 7 gives 007. 1234 leaves the hundreds cell untouched and draws 34.
void draw_number(int16_t value, int16_t x, int16_t y) {
    draw_digit(digit_of(value / 100), x, y);
    draw_digit(digit_of(value / 10 % 10), int16_t(x + 4), y);
    draw_digit(digit_of(value % 10), int16_t(x + 8), y);
}

// The buffer is filled column by column: with height 10, the pixel at column 2, row 3 is at start
// + 23. A restore therefore needs the height and start of its save.
void copy_rect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t restore,
               uint8_t *buffer, int16_t start) {
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            // A clipped pixel still owns its buffer byte, which stays as it was.
            if (!on_screen(x + i, y + j)) continue;
            uint8_t &pixel = screen[x + i + SCREEN_WIDTH * (y + j)];
            uint8_t &saved = buffer[start + i * height + j];
            if (restore != 0)
                pixel = saved;
            else
                saved = pixel;
        }
}

void fill_rect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour) {
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) put_pixel(x + i, y + j, colour);
}

static void horizontal(int x0, int x1, int y, uint8_t colour) {
    for (int x = x0; x <= x1; ++x) put_pixel(x, y, colour);
}

static void vertical(int x, int y0, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y) put_pixel(x, y, colour);
}

// The four bounds are inclusive and the frame lies one pixel outside them: rows 10 to 19 are
// framed at 9 and 20.
void draw_button(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t pressed) {
    horizontal(left - 1, right + 1, top - 1, 3);
    horizontal(left - 1, right + 1, bottom + 1, 3);
    vertical(left - 1, top - 1, bottom + 1, 3);
    vertical(right + 1, top - 1, bottom + 1, 3);
    if (pressed != 0) {
        for (int y = top; y <= bottom; ++y) horizontal(left, right, y, 1);
        return;
    }
    horizontal(left, right - 1, top, 2);
    put_pixel(right, top, 1);
    vertical(left, top, bottom - 1, 2);
    put_pixel(left, bottom, 1);
    // Starting at left + 1 spares the corner pixel just set to colour 1.
    horizontal(left + 1, right, bottom, 0);
    vertical(right, top + 1, bottom, 0);
    for (int y = top + 1; y <= bottom - 1; ++y) horizontal(left + 1, right - 1, y, 1);
}

void draw_mark(int16_t x, int16_t y, uint8_t set) {
    fill_rect(x, y, 3, 2, set != 0 ? 3 : 0);
}
