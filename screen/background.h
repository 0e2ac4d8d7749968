// SPDX-License-Identifier: GPL-3.0-or-later
// The video mode and the background image with its palette.
#pragma once

#include <cstdint>

// Colour plane enable (palette register 12h) to 07h, then the BIOS mode set.
void set_video_mode(uint8_t mode);

// Decodes a run-length encoded 8-bit PCX file into screen from (0, 0), pixel
// (column, row) at offset row * 320 + column whatever the width; the header
// is skipped unread. Pixels that a run carries past the image's last row, or
// past the end of screen, are dropped. At the end of the file every byte
// reads as 255. With the palette flag set, a marker byte 12 right after the
// image data and a whole 768-byte palette load all 256 colour registers;
// anything else leaves them alone. A file that cannot be opened ends the
// program with status 1 after a message and a key wait.
void load_pcx_screen(const char *name, uint16_t width, uint16_t height, uint8_t palette_flag);

// Mode 13h and "PIXOR.pcx", 320 x 200, with its palette.
void load_background();
