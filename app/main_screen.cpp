// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_screen.h"

#include "app/state.h"
#include "mouse/mouse.h"
#include "screen/draw.h"
#include "screen/view.h"
#include "store/album.h"

namespace {

struct Button {
    int16_t top, left, bottom, right;
    const Sprite *label;
    int16_t raised_x, raised_y;
    int16_t pressed_x, pressed_y;
};

// Indexed by Control.
const Button BUTTONS[] = {
    {32, 242, 44, 254, &sprite_up_arrow, 246, 34, 247, 35},
    {162, 242, 174, 254, &sprite_down_arrow, 246, 166, 247, 167},
    {42, 263, 53, 301, &sprite_ok, 276, 45, 277, 46},
    {59, 263, 70, 301, &sprite_quit, 272, 62, 273, 63},
    {76, 263, 87, 301, &sprite_save, 270, 79, 271, 80},
    {93, 263, 104, 301, &sprite_export, 267, 96, 268, 97},
    // Raised again after a press, the PRINT label sits three pixels left of
    // its place at start-up: kept on purpose, the screen has always done so.
    {110, 263, 121, 301, &sprite_print, 267, 113, 268, 114},
};
constexpr int16_t PRINT_LABEL_START_X = 270;

} // namespace

void draw_control(Control control, bool pressed) {
    const Button &button = BUTTONS[control];
    draw_button(button.top, button.left, button.bottom, button.right, pressed ? 1 : 0);
    if (pressed)
        draw_sprite(button.pressed_x, button.pressed_y, *button.label);
    else
        draw_sprite(button.raised_x, button.raised_y, *button.label);
}

void draw_main_screen() {
    draw_button(45, 242, 162, 254, 0); // the scroll trough
    for (Control control : {CONTROL_SCROLL_UP, CONTROL_SCROLL_DOWN, CONTROL_OK, CONTROL_QUIT,
                            CONTROL_SAVE, CONTROL_EXPORT})
        draw_control(control, false);
    const Button &print = BUTTONS[CONTROL_PRINT];
    draw_button(print.top, print.left, print.bottom, print.right, 0);
    draw_sprite(PRINT_LABEL_START_X, print.raised_y, *print.label);

    for (int i = 0; i < SLIDER_COUNT; ++i)
        draw_button(int16_t(slider_top[i] + 2), int16_t(slider_x[i] + 2),
                    int16_t(slider_bottom[i] + 1), int16_t(slider_x[i] + 5), 0);
    for (int i = 0; i < SLIDER_COUNT; ++i)
        knob_y[i] = int16_t(slider_bottom[i] - slider_value[i] * slider_step[i]);
    // Saved before the knobs are drawn: the save areas hold the track.
    for (int i = 0; i < SLIDER_COUNT; ++i)
        copy_rect(slider_x[i], knob_y[i], KNOB_WIDTH, KNOB_HEIGHT, 0, knob_save[i], 0);
    for (int i = 0; i < SLIDER_COUNT; ++i) draw_sprite(slider_x[i], knob_y[i], sprite_knob);
    for (int i = 0; i < SLIDER_COUNT; ++i)
        draw_number(slider_value[i], int16_t(slider_x[i] - 2), READOUT_Y);

    album_cursor(current_slot, magnifier_x, magnifier_y, 0, 0, 0);
    copy_rect(magnifier_x, magnifier_y, MAGNIFIER_SIZE, MAGNIFIER_SIZE, 0, magnifier_save, 0);
    draw_sprite(magnifier_x, magnifier_y, sprite_magnifier);
    show_slot();

    set_cursor_shape(CURSOR_MAGNIFIER);
    mouse_show();
}

void show_slot() {
    // Another program may have changed the album since it was read.
    if (album_changed_on_disk()) refresh_album();
    if (!load_picture(current_slot)) {
        fill_rect(VIEW_X, VIEW_Y, VIEW_WIDTH, VIEW_HEIGHT, BLANK_COLOUR);
        return;
    }
    view_offset = 0;
    // Nothing of the picture shown before may stay below a shorter one.
    if (picture_size < SCREEN_PICTURE_BYTES)
        fill_rect(VIEW_X, VIEW_Y, VIEW_WIDTH, VIEW_HEIGHT, BLANK_COLOUR);
    draw_picture(0, SCREEN_PICTURE_BYTES, VIEW_Y);
}
