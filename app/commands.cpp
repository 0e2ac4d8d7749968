// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands.h"

#include "app/main_screen.h"
#include "app/run.h"
#include "app/state.h"
#include "export/export.h"
#include "link/dump.h"
#include "link/print.h"
#include "mouse/mouse.h"

constexpr int16_t PIXEL_ROW_BYTES = 40;
constexpr int16_t FULL_WIDTH = 160;

Region compute_region() {
    // picture_size 0 counts as whole screens.
    bool whole_screens = picture_size % SCREEN_PICTURE_BYTES == 0;
    switch (export_region) {
    case 1:
        return {0, 0, FULL_WIDTH, int16_t(whole_screens ? 144 : 240)};
    case 2:
        return {2, int16_t(whole_screens ? 2 : 6), 128, 112};
    default:
        // Only choices 0 to 2 exist; anything else is taken as the whole picture.
        return {0, 0, FULL_WIDTH, int16_t(picture_size / PIXEL_ROW_BYTES)};
    }
}

void export_selection() {
    Region region = compute_region();
    switch (export_format) {
    case 0:
        export_bmp(current_slot, region.x0, region.y0, region.width, region.height);
        break;
    case 1:
        export_pcx(current_slot, region.x0, region.y0, region.width, region.height);
        break;
    case 2:
        export_gbr(current_slot, region.x0, region.y0, region.width, region.height);
        break;
    case 3:
        export_c(current_slot, region.x0, region.y0, region.width, region.height);
        break;
    case 4:
        // The region is computed all the same and not used.
        dump_stream(stream_length);
        break;
    default:
        break;
    }
}

void print_selection() {
    Region region = compute_region();
    bit_delay = uint16_t(slider_value[0]);
    print_picture(region.x0, region.y0, region.width, region.height, uint8_t(slider_value[1]),
                  uint8_t(slider_value[2]), uint8_t(slider_value[3]));
}

void export_action() {
    set_cursor_shape(CURSOR_BUSY);
    draw_control(CONTROL_EXPORT, true);
    wait_for_release();
    export_selection();
    draw_control(CONTROL_EXPORT, false);
    set_cursor_shape(CURSOR_ARROW);
}

void print_action() {
    draw_control(CONTROL_PRINT, true);
    // One print per press: a button still held when a short print is done
    // would otherwise start the next one.
    wait_for_release();
    print_selection();
    draw_control(CONTROL_PRINT, false);
}
