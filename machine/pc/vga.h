// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA state behind the scan-out, as the machine reads it
// (machine/video.h is the program's side).
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/video.h"

void video_reset();
uint8_t video_mode();
void video_read_dac(uint8_t rgb[768]);
uint8_t video_attribute_register(uint8_t index);
void video_read_text(uint8_t text[TEXT_ROWS][TEXT_COLUMNS]);
// Console output as DOS writes it through the BIOS: into the text screen
// in text mode, drawn into video memory in mode 13h (40 x 25 cells of
// 8 x 8, colour 15).
void video_teletype(const char *text, size_t length);
