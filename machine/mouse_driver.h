// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver (interrupt 33h), as the program uses it.
//
// In mode 13h the pointer moves over a horizontal range of 0 to 639
// (twice the screen width) and a vertical range of 0 to 199. Buttons: bit 0
// left, bit 1 right, set while held. The pointer is shown while the
// driver's show counter is 0 (it starts at -1, hidden); it is drawn over the
// picture, never into video memory: each of its 16 x 16 pixels is
// (screen pixel AND screen-mask bit) XOR cursor-mask bit, bit 15 of a mask
// word being the leftmost pixel. A press shorter than eight position reads
// is reported for eight, so that a quick click is seen between two polls.
#pragma once

#include <cstdint>

// AX=1: show pointer (counter + 1, up to 0).
void mouse_driver_show_pointer();
// AX=2: hide pointer (counter - 1).
void mouse_driver_hide_pointer();
// AX=3: BX = buttons, CX = horizontal position, DX = vertical position.
void mouse_driver_get_position(uint16_t *buttons, int16_t *x, int16_t *y);
// AX=9: graphics pointer shape; BX, CX = hot spot column and row, ES:DX =
// 16 screen-mask words then 16 cursor-mask words.
void mouse_driver_set_graphics_cursor(int16_t hot_x, int16_t hot_y, const uint16_t *masks);
