// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver's services as the main screen uses them: one driver call
// each, nothing remembered between calls.
#pragma once

#include <cstdint>

constexpr int16_t CURSOR_ARROW = 1;
constexpr int16_t CURSOR_BUSY = 2;
constexpr int16_t CURSOR_MAGNIFIER = 4;

void mouse_show();
void mouse_hide();
// The horizontal position as the driver reports it: 0 to 639 in mode 13h,
// twice the screen column.
int16_t mouse_x();
// The screen row, 0 to 199.
int16_t mouse_y();
// 1 while the left button is held, else 0.
int16_t mouse_left();
// 1 while the right button is held, else 0.
int16_t mouse_right();
// Shape 1 (arrow), 2 (hourglass) or 4 (magnifying glass), hot spot at the
// top-left corner. Any other number gives a block of zero masks.
void set_cursor_shape(int16_t shape);
