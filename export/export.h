// SPDX-License-Identifier: GPL-3.0-or-later
// The export writers: each writes a region of the picture in outdata to
// its own file of the selected album slot in the current directory.
// x0 is the first tile column, y0 the first tile row, width and height
// are in pixels.
#pragma once

#include <cstdint>

void export_bmp(int16_t slot, int16_t x0, int16_t y0, int16_t width, int16_t height);
void export_pcx(int16_t slot, int16_t x0, int16_t y0, int16_t width, int16_t height);
void export_gbr(int16_t slot, int16_t x0, int16_t y0, int16_t width, int16_t height);
void export_c(int16_t slot, int16_t x0, int16_t y0, int16_t width, int16_t height);
