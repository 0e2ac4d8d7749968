// SPDX-License-Identifier: GPL-3.0-or-later
// The EXPORT and PRINT commands: the region of the picture that the region
// choice selects, and what each command does with it.
#pragma once

#include <cstdint>

// x0 the first tile column, y0 the first tile row, width and height in
// pixels.
struct Region {
    int16_t x0, y0, width, height;
};

// The region for export_region and picture_size: 0 the whole picture, 1 its
// first screen (240 rows when the picture is not whole screens), 2 the inner
// 128 x 112 pixels.
Region compute_region();

// The work of EXPORT between its pressed and raised looks: the writer for
// export_format on the region, in the file of current_slot, or the dump of
// the last reception for choice 4.
void export_selection();

// The work of PRINT between its pressed and raised looks: bit_delay from
// slider 0, then the region to the printer with the margins and exposure
// of sliders 1 to 3.
void print_selection();

// The EXPORT button, pressed with the pointer hidden: hourglass, pressed
// look, wait for the release, export_selection, raised look, arrow.
void export_action();
// The PRINT button, pressed with the pointer hidden: pressed look, wait for
// the release, print_selection, raised look.
void print_action();
