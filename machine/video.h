// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA adapter and its BIOS (interrupt 10h).
//
// Video memory, segment A000h: 64 KiB; in mode 13h the first 64000 bytes
// are the 320 x 200 screen, one colour index per pixel, shown through the
// 256 DAC colour registers (6-bit red, green and blue, 0 to 63). Mode 03h
// is the 80 x 25 text mode in which the console is shown; console output
// in mode 13h is drawn into video memory (8 x 8 cells, colour 15), as the
// BIOS teletype does.
#pragma once

#include <cstdint>

constexpr int VIDEO_WIDTH = 320;
constexpr int VIDEO_HEIGHT = 200;
constexpr uint8_t VIDEO_MODE_TEXT = 0x03;
constexpr uint8_t VIDEO_MODE_13H = 0x13;
constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;

uint8_t *video_segment_a000();

// INT 10h, AH=00h: sets the mode. Mode 13h clears video memory and loads
// the default colour registers.
void bios_set_video_mode(uint8_t mode);
// INT 10h, AX=1000h: one attribute controller register (BL = register,
// BH = value). Register 12h is the colour plane enable register.
void bios_set_palette_register(uint8_t index, uint8_t value);
// INT 10h, AX=1012h: `count` DAC registers from `first` (BX, CX), three
// 6-bit bytes each from ES:DX.
void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t *rgb);
