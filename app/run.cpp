// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run.h"

#include <cstring>

#include "app/commands.h"
#include "app/main_screen.h"
#include "app/state.h"
#include "link/handlers.h"
#include "link/receive.h"
#include "machine/console.h"
#include "machine/environment.h"
#include "machine/power.h"
#include "machine/video.h"
#include "mouse/mouse.h"
#include "screen/background.h"
#include "screen/draw.h"
#include "screen/view.h"
#include "store/album.h"

namespace {

constexpr int16_t OPTION_MARK_X = 7;
constexpr int EXPORT_CHOICES = 5;
constexpr int REGION_CHOICES = 3;

// Hit tests are strict on both sides: left < x < right, top < y < bottom.
bool hit(int16_t x, int16_t y, int16_t left, int16_t right, int16_t top, int16_t bottom) {
    return x > left && x < right && y > top && y < bottom;
}

// The knob follows the pointer to every row of its track that is a whole
// value, until the left button comes up.
void drag_slider(int i) {
    mouse_show();
    while (mouse_left() == 1 && !close_requested()) {
        int16_t y = mouse_y();
        if (y % slider_step[i] != 0 || y < slider_top[i] || y > slider_bottom[i] || y == knob_y[i])
            continue;
        mouse_hide();
        copy_rect(slider_x[i], knob_y[i], KNOB_WIDTH, KNOB_HEIGHT, 1, knob_save[i], 0);
        knob_y[i] = y;
        copy_rect(slider_x[i], y, KNOB_WIDTH, KNOB_HEIGHT, 0, knob_save[i], 0);
        draw_sprite(slider_x[i], y, sprite_knob);
        slider_value[i] = int16_t((slider_bottom[i] - y) / slider_step[i]);
        draw_number(slider_value[i], int16_t(slider_x[i] - 2), READOUT_Y);
        mouse_show();
    }
    mouse_hide();
}

void toggle_live_view() {
    wait_for_release();
    live_view = live_view == 1 ? 0 : 1;
    draw_mark(OPTION_MARK_X, 9, live_view);
}

void choose_export(uint8_t k) {
    wait_for_release();
    export_format = k;
    for (int i = 0; i < EXPORT_CHOICES; ++i)
        draw_mark(OPTION_MARK_X, int16_t(28 + 8 * i), i == k ? 1 : 0);
}

void choose_region(uint8_t k) {
    wait_for_release();
    export_region = k;
    for (int i = 0; i < REGION_CHOICES; ++i)
        draw_mark(OPTION_MARK_X, int16_t(77 + 8 * i), i == k ? 1 : 0);
}

void receive() {
    draw_control(CONTROL_OK, true);
    wait_for_release();
    // A new picture is shown from its top, on a blank view, as the live
    // view draws it: nothing of the last one stays in sight.
    view_offset = 0;
    fill_rect(VIEW_X, VIEW_Y, VIEW_WIDTH, VIEW_HEIGHT, BLANK_COLOUR);
    run_reception();
    draw_picture(view_offset, SCREEN_PICTURE_BYTES, VIEW_Y);
    draw_control(CONTROL_OK, false);
}

void save() {
    set_cursor_shape(CURSOR_BUSY);
    draw_control(CONTROL_SAVE, true);
    wait_for_release();
    // Only this slot's entry changes: what another program wrote to the
    // album meanwhile stays.
    if (lock_album()) {
        set_album_entry(current_slot, uint16_t(picture_size));
        save_picture(current_slot);
        save_album();
        unlock_album();
        console_note("saved in slot %d", current_slot);
    }
    draw_control(CONTROL_SAVE, false);
    set_cursor_shape(CURSOR_ARROW);
}

void quit() {
    draw_control(CONTROL_QUIT, true);
    wait_for_release();
    running = false;
    draw_control(CONTROL_QUIT, false);
}

void select_slot(int16_t x, int16_t y) {
    wait_for_release();
    album_cursor(current_slot, magnifier_x, magnifier_y, 0, 0, 0);
    copy_rect(magnifier_x, magnifier_y, MAGNIFIER_SIZE, MAGNIFIER_SIZE, 1, magnifier_save, 0);
    int16_t previous = current_slot;
    album_cursor(current_slot, magnifier_x, magnifier_y, x, y, 1);
    copy_rect(magnifier_x, magnifier_y, MAGNIFIER_SIZE, MAGNIFIER_SIZE, 0, magnifier_save, 0);
    draw_sprite(magnifier_x, magnifier_y, sprite_magnifier);
    if (current_slot != previous) {
        // The standard file name, and the size the album holds.
        set_album_entry(current_slot, album[current_slot].size);
        show_slot();
    }
}

void scroll_up() {
    draw_control(CONTROL_SCROLL_UP, true);
    wait_for_release();
    if (view_offset > 0) {
        view_offset = int16_t(view_offset - TILE_ROW_BYTES);
        scroll_view(1);
        draw_picture(view_offset, TILE_ROW_BYTES, VIEW_Y);
    }
    draw_control(CONTROL_SCROLL_UP, false);
}

void scroll_down() {
    draw_control(CONTROL_SCROLL_DOWN, true);
    wait_for_release();
    // Only while a whole tile row of the picture lies below the view.
    if (view_offset + TILE_ROW_BYTES + SCREEN_PICTURE_BYTES <= picture_size) {
        view_offset = int16_t(view_offset + TILE_ROW_BYTES);
        scroll_view(0);
        draw_picture(int16_t(view_offset + SCREEN_PICTURE_BYTES - TILE_ROW_BYTES), TILE_ROW_BYTES,
                     VIEW_Y + VIEW_HEIGHT - 8);
    }
    draw_control(CONTROL_SCROLL_DOWN, false);
}

// The tests of the press at (x, y), in their fixed order.
void dispatch(int16_t x, int16_t y) {
    for (int i = 0; i < SLIDER_COUNT; ++i) {
        if (hit(x, y, slider_x[i], int16_t(slider_x[i] + KNOB_WIDTH), knob_y[i],
                int16_t(knob_y[i] + KNOB_HEIGHT))) {
            drag_slider(i);
            // The drag was the whole press: wherever it let go, nothing
            // else is run for it.
            return;
        }
    }
    if (hit(x, y, 6, 50, 6, 15)) toggle_live_view();
    if (hit(x, y, 6, 50, 25, 33)) choose_export(0);
    if (hit(x, y, 6, 50, 33, 41)) choose_export(1);
    if (hit(x, y, 6, 50, 41, 49)) choose_export(2);
    if (hit(x, y, 6, 50, 49, 57)) choose_export(3);
    if (hit(x, y, 6, 50, 57, 66)) choose_export(4);
    if (hit(x, y, 6, 50, 74, 82)) choose_region(0);
    if (hit(x, y, 6, 50, 82, 90)) choose_region(1);
    if (hit(x, y, 6, 50, 90, 98)) choose_region(2);
    if (hit(x, y, 263, 301, 41, 54)) receive();
    if (hit(x, y, 263, 301, 75, 88)) save();
    if (hit(x, y, 263, 301, 92, 105)) export_action();
    // PRINT answers from row 113 only, although its button starts at 110.
    if (hit(x, y, 263, 301, 112, 122)) print_action();
    if (hit(x, y, 263, 301, 58, 71)) quit();
    if (hit(x, y, 79, 240, 169, 200)) select_slot(x, y);
    // The scroll buttons answer from column 245, although drawn from 242.
    if (hit(x, y, 244, 255, 32, 45)) scroll_up();
    if (hit(x, y, 244, 255, 162, 175)) scroll_down();
}

void main_loop_pass() {
    int16_t x = int16_t(mouse_x() / 2);
    int16_t y = mouse_y();
    bool over_album = x >= 80 && x <= 239 && y >= 170;
    set_cursor_shape(over_album ? CURSOR_MAGNIFIER : CURSOR_ARROW);
    if (mouse_left() == 0 && mouse_right() == 0) return;
    x = int16_t(mouse_x() / 2);
    y = mouse_y();
    mouse_hide();
    dispatch(x, y);
    mouse_show();
}

} // namespace

void wait_for_release() {
    // Both buttons: a press of either runs its action once, however long
    // it is held.
    while ((mouse_left() != 0 || mouse_right() != 0) && !close_requested()) {
    }
}

void start_reception() {
    stop_flag = 0;
    stream_length = 0;
    picture_size = 0;
    set_link_idle();
    sample_count = 0;
    bit_clock = 0;
    install_link_handlers();
}

void run_reception() {
    start_reception();
    // The screen does not say how a reception ends; the window's title does.
    console_wait_note("receiving: the space bar ends it");
    receive_picture(live_view);
    console_wait_note(nullptr);
    remove_link_handlers();
}

int run_pixor() {
    const char *answers = dos_getenv("PIXOR_ANSWERS");
    answer_mode = answers != nullptr && std::strcmp(answers, "PRINTER") == 0 ? ANSWERS_PRINTER
                                                                             : ANSWERS_FIXED;
    if (!allocate_buffers()) {
        // No buffer the run needs may be missing: it ends here.
        release_buffers();
        return 1;
    }
    if (!load_album()) {
        console_printf("Picture Album not found (Blank Album created)\n");
        console_wait_key();
    }
    set_link_idle();
    load_background();
    draw_main_screen();
    // Closing the window ends the run as QUIT does, between two passes.
    while (running && !close_requested()) main_loop_pass();
    mouse_hide();
    bios_set_video_mode(VIDEO_MODE_TEXT);
    console_printf("Thanks for using PIXOR V%s\n", "1.3");
    release_buffers();
    return 0;
}
