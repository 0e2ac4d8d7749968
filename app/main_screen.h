// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen: where every control is drawn, and the picture of the
// selected album slot in the picture view.
#pragma once

#include <cstdint>

constexpr int16_t KNOB_WIDTH = 8;
constexpr int16_t KNOB_HEIGHT = 5;
// The row of the sliders' three-digit readouts.
constexpr int16_t READOUT_Y = 185;
constexpr int16_t MAGNIFIER_SIZE = 13;
// The colour of a picture view with no picture in it.
constexpr uint8_t BLANK_COLOUR = 1;

enum Control : uint8_t {
    CONTROL_SCROLL_UP,
    CONTROL_SCROLL_DOWN,
    CONTROL_OK,
    CONTROL_QUIT,
    CONTROL_SAVE,
    CONTROL_EXPORT,
    CONTROL_PRINT,
};

// One button with its label, raised or pressed, in its fixed place.
void draw_control(Control control, bool pressed);
// The whole screen over the background image, once at start-up: scroll
// bar, buttons, sliders with their readouts, the magnifier on
// current_slot and its picture; then the pointer is shown.
void draw_main_screen();
// The picture of current_slot from the top (view_offset 0), or a blank
// view when the slot has none; outdata and picture_size are then kept.
void show_slot();
