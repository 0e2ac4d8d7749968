// SPDX-License-Identifier: GPL-3.0-or-later
// What the VGA sends to the monitor: video memory through the DAC, or the
// text screen, with the mouse pointer laid over it.
//
// Mode 13h: 320 x 200 colour indices through the DAC (each 6-bit value v
// shown as v * 255 / 63, rounded down: (v << 2) | (v >> 4)), with the
// mouse pointer laid over it. Text mode: 80 x 25 characters of 8 x 16
// pixels, 640 x 400, light grey on black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/host/window.h"
#include "machine/video.h"

constexpr int TEXT_CELL_WIDTH = 8;
constexpr int TEXT_CELL_HEIGHT = 16;
// The pointer's "#" pixels: the colour index its cursor mask XORs in. 3 is
// the darkest of the four shades every picture is drawn in.
constexpr uint8_t POINTER_COLOUR = 3;

struct PointerState {
    bool shown = false;   // the show counter is 0
    int16_t x = 0, y = 0; // driver units: 0-639, 0-199
    int16_t hot_x = 0, hot_y = 0;
    uint16_t masks[32] = {}; // 16 screen-mask words, 16 cursor-mask words
};

// One frame as the monitor receives it.
struct Scanout {
    uint8_t mode = 0x03;
    uint8_t memory[64000] = {};
    uint8_t dac[768] = {};
    uint8_t text[TEXT_ROWS][TEXT_COLUMNS] = {};
    PointerState pointer;
};

// The machine's screen now: video memory, DAC, text and the pointer.
void scanout_capture(Scanout *scanout);
void scanout_render(const Scanout &scanout, Frame *frame);
// What the window shows: the screen now, into *frame, when it changed since
// the last call (or `always`); false, and *frame untouched, when it did
// not. One caller at a time.
bool scanout_frame_if_changed(Frame *frame, bool always);
