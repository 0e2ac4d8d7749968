// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/view.h"

#include <cstring>

#include "app/state.h"
#include "screen/screen.h"

// Draws picture bytes as tile lines, scrolls the view and places the magnifier. scroll_view copies
// pixels already on the screen and never reads outdata, so the tile row it frees stays blank until
// something is drawn there.
void draw_picture(int16_t start, int16_t count, int16_t top) {
    if (count > picture_size) count = picture_size;
    int line = 0;
    int column = 0;
    int y = top;
    for (int i = start; i < start + count; i += 2) {
        if (i < 0 || i + 1 >= OUTDATA_SIZE) break;
        plot_tile_line(outdata[i], outdata[i + 1], int16_t(VIEW_X + 8 * column), int16_t(y + line));
        if (++line == 8) {
            line = 0;
            if (++column == 20) {
                column = 0;
                y += 8;
            }
        }
    }
}

static void move_row(int from, int to) {
    std::memcpy(screen + VIEW_X + SCREEN_WIDTH * to, screen + VIEW_X + SCREEN_WIDTH * from,
                VIEW_WIDTH);
}

static void clear_rows(int first) {
    for (int y = first; y < first + 8; ++y)
        std::memset(screen + VIEW_X + SCREEN_WIDTH * y, 0, VIEW_WIDTH);
}

void scroll_view(uint8_t direction) {
    constexpr int last = VIEW_Y + VIEW_HEIGHT - 1;
    if (direction == 1) {
        // Bottom row first, 167 to 175: going down from the top, row 32 would overwrite row 40
        // before that was copied to row 48.
        for (int y = last - 8; y >= VIEW_Y; --y) move_row(y, y + 8);
        clear_rows(VIEW_Y);
    } else {
        for (int y = VIEW_Y + 8; y <= last; ++y) move_row(y, y - 8);
        clear_rows(last - 7);
    }
}

void album_cursor(int16_t &slot, int16_t &x, int16_t &y, int16_t mouse_x, int16_t mouse_y,
                  uint8_t from_mouse) {
    // Cells are 8 pixels wide: mouse x 120 and y 190 give 5 + 20 = slot 25, whose corner is x 119,
    // y 189.
    if (from_mouse == 1) slot = int16_t(((mouse_x - 80) >> 3) + (mouse_y > 182 ? 20 : 0));
    if (slot < 20) {
        x = int16_t(79 + 8 * slot);
        y = 178;
    } else {
        x = int16_t(79 + 8 * (slot - 20));
        y = 189;
    }
}
