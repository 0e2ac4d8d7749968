// SPDX-License-Identifier: GPL-3.0-or-later
// Printing on a Game Boy Printer: the PC takes the Game Boy's part and
// clocks packets out through the data register, bit 3 the data and bit 2
// the clock. The printer's answers are not read.
#pragma once

#include <cstdint>

// Sends byte most significant bit first: for each bit, bit_delay writes of
// the data level with the clock low, then bit_delay writes with it high.
void send_byte(uint8_t byte);

// Sends a print job of the region to the printer: initialise, a data packet
// and a status packet for every band of 16 lines (the height rounded up to
// whole bands, read from outdata at first_row * 320 on), the empty data
// packet and the print packet with the margins (top * 16 + bottom) and the
// exposure (twice exposure). Tiles outside left * 8 .. left * 8 + width go
// out blank. Returns when everything has been clocked out.
void print_picture(int16_t left, int16_t first_row, int16_t width, int16_t height,
                   uint8_t top_margin, uint8_t bottom_margin, uint8_t exposure);
